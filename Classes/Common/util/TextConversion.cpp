// On this platform the system code page is UTF-8, so ansiToUtf8 passes well-formed text through as it is
// and repairs the rest. Each function is platform/os's conversion with its result returned by value.
#include "Classes/Common/util/TextConversion.h"

#include "platform/os/CodePage.h"

namespace {

template <typename Out, typename In>
Out converted(bool (*convert)(In, Out&), In text) {
    Out out;
    convert(text, out);
    return out;
}

}  // namespace

std::u16string ansiToWide(std::string_view text) { return converted(hostos::systemCodePageToUtf16, text); }

std::string wideToAnsiString(std::u16string_view text) {
    return converted(hostos::utf16ToSystemCodePage, text);
}

const char* ansiToUtf8(const char* text, std::string& out) {
    out = utf16ToUtf8(ansiToWide(text == nullptr ? std::string_view() : std::string_view(text)));
    return out.c_str();
}

std::u16string gbkToWide(std::string_view text) { return converted(hostos::gbkToUtf16, text); }

std::string wideToGbk(std::u16string_view text) { return converted(hostos::utf16ToGbk, text); }

std::string utf16ToUtf8(std::u16string_view text) { return converted(hostos::utf16ToUtf8, text); }

std::u16string utf8ToUtf16(std::string_view text) { return converted(hostos::utf8ToUtf16, text); }
