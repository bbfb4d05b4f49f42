// A strict reader of the flat JSON objects of string members that the voice layer writes (the login
// text), for tests that parse its output back: raw control characters and unknown escapes are errors.
#pragma once

#include <map>
#include <string>

namespace voicetest {

// Reads a JSON string starting at text[pos] (the opening quote); on success pos is past the closing quote.
inline bool readJsonString(const std::string& text, size_t& pos, std::string& out) {
    if (pos >= text.size() || text[pos] != '"') return false;
    out.clear();
    for (++pos; pos < text.size(); ++pos) {
        const unsigned char c = static_cast<unsigned char>(text[pos]);
        if (c == '"') {
            ++pos;
            return true;
        }
        if (c < 0x20) return false;
        if (c != '\\') {
            out += static_cast<char>(c);
            continue;
        }
        if (++pos >= text.size()) return false;
        switch (text[pos]) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                if (pos + 4 >= text.size()) return false;
                const unsigned long code = std::stoul(text.substr(pos + 1, 4), nullptr, 16);
                if (code >= 0x80) return false;  // the writer escapes only ASCII control characters
                out += static_cast<char>(code);
                pos += 4;
                break;
            }
            default: return false;
        }
    }
    return false;
}

// Reads {"k":"v",...} without spaces into members; false on anything else.
inline bool readFlatJsonObject(const std::string& text, std::map<std::string, std::string>& members,
                               std::string* order = nullptr) {
    size_t pos = 0;
    if (text.empty() || text[pos++] != '{') return false;
    while (pos < text.size()) {
        std::string key, value;
        if (!readJsonString(text, pos, key) || pos >= text.size() || text[pos++] != ':') return false;
        if (!readJsonString(text, pos, value) || pos >= text.size()) return false;
        members[key] = value;
        if (order != nullptr) *order += key + ",";
        const char next = text[pos++];
        if (next == '}') return pos == text.size();
        if (next != ',') return false;
    }
    return false;
}

}  // namespace voicetest
