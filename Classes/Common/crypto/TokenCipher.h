// The string token cipher: a text becomes a printable token under a key, with an optional lifetime,
// and back. A token is a 10-character prefix that changes every second followed by the base64 (without
// '=') of an RC4-enciphered block: a 10-character expiry field, a 16-character check digest and the text.
// `now` is the calendar time in seconds since 1970, of which the low 32 bits count (as a signed number);
// it is a parameter so that tokens made at a fixed time decode at a fixed time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The cipher without the character mapping. Encoding returns the token; decoding returns the text, or ""
// when the token is shorter than 10 characters, too short for its block, expired or fails its check.
// `expiry` (seconds from now, 0 for never) is used only when encoding.
std::string cryptTokenString(std::string_view text, std::string_view key, bool encode, std::int32_t expiry,
                             std::int64_t now);

// The scripts' forms, on zero-terminated texts (a null pointer reads as ""): the token is written with
// '-' for '/' and ',' for '+', so it holds only letters, digits, '-' and ','.
std::string encodeToken(const char* text, const char* key, std::int32_t expiry, std::int64_t now);
std::string decodeToken(const char* token, const char* key, std::int64_t now);
