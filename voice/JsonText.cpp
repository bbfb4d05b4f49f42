// RFC 8259 string escaping for the voice layer's JSON texts.
#include "voice/JsonText.h"

namespace YVSDK {

void appendJsonEscaped(std::string& out, const char* text, std::size_t length) {
    static const char kHex[] = "0123456789abcdef";
    std::size_t plainStart = 0;
    for (std::size_t i = 0; i < length; ++i) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and wrongly pass for
        // control characters without this cast.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') {
            continue;
        }
        out.append(text + plainStart, i - plainStart);
        plainStart = i + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: {
                const char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
                out.append(escape, sizeof escape);
            }
        }
    }
    out.append(text + plainStart, length - plainStart);
}

void appendJsonEscaped(std::string& out, const std::string& text) {
    // The size is passed, so an embedded zero byte is escaped instead of ending the text.
    appendJsonEscaped(out, text.data(), text.size());
}

std::string jsonEscaped(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 8);
    appendJsonEscaped(out, text);
    return out;
}

}  // namespace YVSDK
