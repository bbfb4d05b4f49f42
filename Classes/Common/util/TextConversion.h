// The utility module's text conversions between the system code page (UTF-8 on this platform), UTF-16
// and code page 936. They never come back empty because of one bad byte: ill-formed input is repaired
// with replacement characters (see platform/os/CodePage.h).
#pragma once

#include <string>
#include <string_view>

std::u16string ansiToWide(std::string_view text);
std::string wideToAnsiString(std::u16string_view text);

// Converts a system-code-page text to UTF-8 into `out` and returns out.c_str(); a null text gives "".
const char* ansiToUtf8(const char* text, std::string& out);

// Code page 936 (GBK) to UTF-16 and back, through iconv; the process locale is left alone.
std::u16string gbkToWide(std::string_view text);
std::string wideToGbk(std::u16string_view text);

std::string utf16ToUtf8(std::u16string_view text);
std::u16string utf8ToUtf16(std::string_view text);
