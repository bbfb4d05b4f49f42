// Base64 with the standard alphabet (RFC 4648): a standard encoder and the lenient decoder that the two
// ciphers' stored texts depend on. The decoder rejects nothing but lengths: every character outside the
// alphabet, '=' included, counts as 0, and each group of four characters writes three bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Replaces `out` with the base64 text of the bytes, '='-filled; no bytes give "".
void base64Encode(const void* data, std::size_t count, std::string& out);

// Decodes `length` characters into `out`, 3 bytes per 4 characters. False, writing nothing, for a null
// text, a length that is not a multiple of 4, or a capacity below 3 * length / 4; true at once for 0.
[[nodiscard]] bool base64Decode(const char* text, std::size_t length, std::uint8_t* out,
                                std::size_t capacity);
