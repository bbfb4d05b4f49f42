// Text conversions between the system code page, UTF-16 and code page 936. On this platform the system
// code page is UTF-8; code page 936 goes through iconv. Every conversion is lossy rather than empty:
// an ill-formed or unmappable unit becomes a replacement character (U+FFFD, or '?' in code page 936)
// and the rest of the text is kept, so a caller never loses a whole text to one bad byte.
#pragma once

#include <string>
#include <string_view>

namespace hostos {

// Each returns true when the input converted exactly, false when something was replaced; `out` is
// always the whole (possibly repaired) result.
bool utf8ToUtf16(std::string_view in, std::u16string& out);
bool utf16ToUtf8(std::u16string_view in, std::string& out);

// The system code page (CP_ACP on the original platform) is UTF-8 here.
bool systemCodePageToUtf16(std::string_view in, std::u16string& out);
bool utf16ToSystemCodePage(std::u16string_view in, std::string& out);

// Code page 936 (GBK), through iconv.
bool gbkToUtf16(std::string_view in, std::u16string& out);
bool utf16ToGbk(std::u16string_view in, std::string& out);

}  // namespace hostos
