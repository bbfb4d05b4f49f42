// Writing texts into JSON string values (RFC 8259): the voice layer's login text and the voice event
// texts both go through here. Only what a JSON string must escape is escaped (quotation mark, reverse
// solidus, bytes below 0x20); every other byte, UTF-8 sequences included, passes unchanged, so the
// result is valid JSON whenever the input is valid UTF-8.
#pragma once

#include <cstddef>
#include <string>

namespace YVSDK {

// Appends the escaped form of text[0..length) to out, without surrounding quotes. The control
// characters with a two-character escape (\b \f \n \r \t) use it, the others \u00xx.
void appendJsonEscaped(std::string& out, const char* text, std::size_t length);
void appendJsonEscaped(std::string& out, const std::string& text);

// The escaped form of text, without surrounding quotes.
std::string jsonEscaped(const std::string& text);

}  // namespace YVSDK
