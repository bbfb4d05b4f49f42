// A va_list may be walked only once, so the measuring pass and the writing pass each get their own copy.
#include "Classes/Common/util/StringFormat.h"

#include <cstdio>

std::string formatStringV(const char* format, va_list arguments) {
    if (format == nullptr) {
        return std::string();
    }
    va_list measure;
    va_copy(measure, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 1) {
        return std::string();
    }
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    va_list write;
    va_copy(write, arguments);
    const int written = std::vsnprintf(text.data(), text.size(), format, write);
    va_end(write);
    text.resize(written < 0 ? 0 : static_cast<std::size_t>(written));
    return text;
}

std::string formatString(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string text = formatStringV(format, arguments);
    va_end(arguments);
    return text;
}
