// A small reader for a flat JSON object of string members; anything else is refused.
#include "platform/voicesdk/LoginText.h"

#include <cstdint>

#include "platform/os/CodePage.h"

namespace voicesdk {
namespace {

// Parses the login text in one forward pass over a borrowed string, with m_position as the only
// state. object() drives the grammar, string() reads names and values alike, and escape() and
// hex4() undo what follows a backslash. A helper that returns false may already have moved the
// position or written part of its output, so there is no backtracking: each failure ends the parse
// with no result. The position never exceeds the text's size, which the bounds checks rely on.
class Reader {
public:
    explicit Reader(const std::string& text) : m_text(text) {}

    std::optional<std::map<std::string, std::string>> object() {
        std::map<std::string, std::string> members;
        skipSpace();
        if (!take('{')) {
            return std::nullopt;
        }
        skipSpace();
        // An empty object skips the loop and gives an empty map, which differs from the nullopt of
        // a refused text. Inside the loop a comma must be followed by another member, so
        // {"a":"b",} fails when string() meets the closing brace.
        if (!take('}')) {
            do {
                std::string name;
                std::string value;
                skipSpace();
                if (!string(name)) {
                    return std::nullopt;
                }
                skipSpace();
                if (!take(':')) {
                    return std::nullopt;
                }
                skipSpace();
                if (!string(value)) {
                    return std::nullopt;
                }
                members[name] = std::move(value);
                skipSpace();
            } while (take(','));
            if (!take('}')) {
                return std::nullopt;
            }
        }
        skipSpace();
        // Only white space may follow the closing brace; without this check trailing text would be
        // accepted.
        if (m_position != m_text.size()) {
            return std::nullopt;
        }
        return members;
    }

private:
    bool take(char c) {
        if (m_position < m_text.size() && m_text[m_position] == c) {
            ++m_position;
            return true;
        }
        return false;
    }

    void skipSpace() {
        while (m_position < m_text.size() &&
               (m_text[m_position] == ' ' || m_text[m_position] == '\t' || m_text[m_position] == '\n' ||
                m_text[m_position] == '\r')) {
            ++m_position;
        }
    }

    // Shifts in four bits per digit, so "00e9" goes 0, 0, 0xe, 0xe9 (233). The length is checked
    // first, so the loop needs no bounds test of its own.
    bool hex4(uint32_t& value) {
        if (m_text.size() - m_position < 4) {
            return false;
        }
        value = 0;
        for (int i = 0; i < 4; ++i) {
            char c = m_text[m_position++];
            value <<= 4;
            if (c >= '0' && c <= '9') {
                value |= static_cast<uint32_t>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                value |= static_cast<uint32_t>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                value |= static_cast<uint32_t>(c - 'A' + 10);
            } else {
                return false;
            }
        }
        return true;
    }

    bool escape(std::string& out) {
        if (m_position >= m_text.size()) {
            return false;
        }
        char c = m_text[m_position++];
        switch (c) {
        case '"': out += '"'; return true;
        case '\\': out += '\\'; return true;
        case '/': out += '/'; return true;
        case 'b': out += '\b'; return true;
        case 'f': out += '\f'; return true;
        case 'n': out += '\n'; return true;
        case 'r': out += '\r'; return true;
        case 't': out += '\t'; return true;
        case 'u': break;
        default: return false;
        }
        uint32_t code = 0;
        if (!hex4(code)) {
            return false;
        }
        std::u16string units(1, static_cast<char16_t>(code));
        if (code >= 0xD800 && code < 0xDC00) {
            uint32_t low = 0;
            if (!take('\\') || !take('u') || !hex4(low) || low < 0xDC00 || low >= 0xE000) {
                return false;
            }
            units += static_cast<char16_t>(low);
        } else if (code >= 0xDC00 && code < 0xE000) {
            return false;
        }
        std::string utf8;
        hostos::utf16ToUtf8(units, utf8);
        out += utf8;
        return true;
    }

    bool string(std::string& out) {
        if (!take('"')) {
            return false;
        }
        while (m_position < m_text.size()) {
            char c = m_text[m_position++];
            if (c == '"') {
                return true;
            }
            // Control characters must come escaped in JSON. The cast matters where char is signed:
            // bytes of UTF-8 sequences from 0x80 up would otherwise be negative and be refused
            // here.
            if (static_cast<unsigned char>(c) < 0x20) {
                return false;
            }
            if (c == '\\') {
                if (!escape(out)) {
                    return false;
                }
            } else {
                out += c;
            }
        }
        return false;
    }

    const std::string& m_text;
    size_t m_position = 0;
};

}  // namespace

std::optional<std::map<std::string, std::string>> parseLoginText(const std::string& text) {
    return Reader(text).object();
}

}  // namespace voicesdk
