// splitQuoted decides "inside quotes" by the parity of each quote character counted since the last cut,
// not by nesting: one apostrophe before a delimiter keeps the delimiter from cutting even where the double
// quotes are balanced. The HTTP header parsing relies on exactly this.
#include "Classes/Common/util/TextUtility.h"

#include <cstdlib>
#include <cstring>

namespace {

// Cuts, converts and escapes byte strings without keeping anything between calls. parseKeyValues
// leaves the cutting and trimming to splitQuoted and then works on whole pieces, so a change to
// the quote rule reaches both. The hex converters undo each other, and xmlUnescape undoes each
// entity that xmlEscape writes. The XML functions rewrite their argument; the others return a
// result or fill one the caller passes.
constexpr char kHexDigits[] = "0123456789ABCDEF0123456789abcdef";
constexpr std::string_view kBlanks = "\t\n\r ";

std::string trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(kBlanks);
    // A blank-only text has to stop here: with first at npos, substr would throw out_of_range.
    if (first == std::string_view::npos) {
        return std::string();
    }
    const std::size_t last = text.find_last_not_of(kBlanks);
    return std::string(text.substr(first, last - first + 1));
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Two cursors do the work: pieceStart marks the last cut, searchFrom where to look for the next
// delimiter. When a="x,y",b is cut at commas, the comma at 4 has one double quote before it and is
// passed over; the one at 7 has two and cuts, leaving b as the second piece.
int splitQuoted(std::string_view text, std::vector<std::string>* pieces, std::string_view delimiter) {
    if (text.empty()) {
        return 0;
    }
    int count = 0;
    std::size_t pieceStart = 0;
    std::size_t searchFrom = 0;
    // find reports an empty delimiter at searchFrom itself, which would then not move on, so the
    // loop must not start.
    while (!delimiter.empty()) {
        const std::size_t found = text.find(delimiter, searchFrom);
        if (found == std::string_view::npos) {
            break;
        }
        int doubleQuotes = 0;
        int apostrophes = 0;
        for (std::size_t i = pieceStart; i < found; ++i) {
            doubleQuotes += text[i] == '"';
            apostrophes += text[i] == '\'';
        }
        searchFrom = found + delimiter.size();
        if (doubleQuotes % 2 != 0 || apostrophes % 2 != 0) {
            continue;
        }
        ++count;
        if (pieces != nullptr) {
            pieces->push_back(trimmed(text.substr(pieceStart, found - pieceStart)));
        }
        pieceStart = searchFrom;
    }
    // The rest is a piece even when it is empty or holds an open quote: "a," cut at commas counts
    // 2.
    ++count;
    if (pieces != nullptr) {
        pieces->push_back(trimmed(text.substr(pieceStart)));
    }
    return count;
}

// The count includes pieces that store nothing: a=1,,=2 cut at commas returns 3 but sets one key.
// Entries already in the map stay unless their key occurs again. Only whole pieces are trimmed, so
// blanks next to '=' remain in the key and the value.
int parseKeyValues(std::string_view text, std::map<std::string, std::string>& values,
                   std::string_view delimiter) {
    std::vector<std::string> pieces;
    const int count = splitQuoted(text, &pieces, delimiter);
    for (const std::string& piece : pieces) {
        const std::size_t equals = piece.find('=');
        if (equals == std::string::npos) {
            if (!piece.empty()) {
                values[piece] = std::string();
            }
            continue;
        }
        if (equals == 0) {
            continue;
        }
        std::string value = piece.substr(equals + 1);
        // The size test keeps a lone quote from matching itself as both ends.
        if (value.size() > 1 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        values[piece.substr(0, equals)] = value;
    }
    return count;
}

std::string replaceAll(std::string_view text, std::string_view search, std::string_view replacement) {
    std::string result(text);
    // An empty search would match at every position and the loop would not end.
    if (search.empty()) {
        return result;
    }
    std::size_t position = 0;
    while ((position = result.find(search, position)) != std::string::npos) {
        result.replace(position, search.size(), replacement);
        // Stepping over the inserted text keeps it from being searched again: replacing "a" by
        // "aa" turns "ba" into "baa" and stops.
        position += replacement.size();
    }
    return result;
}

bool bytesToHex(const void* data, int length, std::string& out, bool upperCase) {
    if (length < 1 || data == nullptr) {
        return false;
    }
    // The digit table holds upper case first and lower case 16 places on, so 0xAB becomes AB or
    // ab.
    const char* digits = kHexDigits + (upperCase ? 0 : 16);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out.resize(2 * static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i) {
        out[2 * i] = digits[bytes[i] >> 4];
        out[2 * i + 1] = digits[bytes[i] & 15];
    }
    return true;
}

bool hexToBytes(const char* text, std::uint8_t* out, std::size_t& count) {
    if (text == nullptr) {
        count = 0;
        return false;
    }
    std::size_t length = std::strlen(text);
    if (length > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text += 2;
        length -= 2;
    }
    if (length % 2 != 0) {
        count = 0;
        return false;
    }
    // count is both input and output, so the capacity must be saved before the decoded size
    // overwrites it.
    const std::size_t capacity = count;
    count = length / 2;
    if (capacity < count) {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const int high = hexValue(text[2 * i]);
        const int low = hexValue(text[2 * i + 1]);
        if (high < 0 || low < 0) {
            // Bytes before the bad pair are already in out and count keeps the full size, so the
            // caller must go by the return value.
            return false;
        }
        out[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return true;
}

long findBytes(const void* data, std::size_t length, const void* pattern, std::size_t patternLength,
               std::size_t start) {
    if (data == nullptr || pattern == nullptr) {
        return -1;
    }
    if (patternLength == 0) {
        patternLength = std::strlen(static_cast<const char*>(pattern));
    }
    // Testing patternLength first keeps the subtraction from wrapping below zero. With 10 bytes
    // and a pattern of 4, the last start that can match is 6.
    if (patternLength > length || start > length - patternLength) {
        return -1;
    }
    const std::string_view haystack(static_cast<const char*>(data), length);
    const std::size_t found =
        haystack.find(std::string_view(static_cast<const char*>(pattern), patternLength), start);
    return found == std::string_view::npos ? -1 : static_cast<long>(found);
}

// Works in one pass into a new string, so the '&' of an inserted entity is not escaped again.
void xmlEscape(std::string& text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&apos;";
                break;
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '\r':
                escaped += "&#13;";
                break;
            case '\n':
                escaped += "&#10;";
                break;
            case '\t':
                escaped += "&#9;";
                break;
            default:
                escaped += c;
                break;
        }
    }
    text = std::move(escaped);
}

void xmlUnescape(std::string& text) {
    static const struct {
        std::string_view entity;
        char character;
    } kNamed[] = {{"&quot;", '"'}, {"&amp;", '&'},   {"&lt;", '<'},
                  {"&gt;", '>'},   {"&apos;", '\''}, {"&nbsp;", ' '}};
    std::size_t position = 0;
    while ((position = text.find('&', position)) != std::string::npos) {
        const std::size_t end = text.find(';', position);
        if (end == std::string::npos) {
            break;
        }
        const std::string_view entity(text.data() + position, end - position + 1);
        bool known = false;
        char character = 0;
        if (entity.size() > 3 && entity[1] == '#' && entity[2] >= '0' && entity[2] <= '9') {
            // The code as atoi reads it, kept to one byte (a character of the byte string).
            known = true;
            character = static_cast<char>(std::strtoul(text.c_str() + position + 2, nullptr, 10));
        }
        for (const auto& named : kNamed) {
            if (entity == named.entity) {
                known = true;
                character = named.character;
            }
        }
        if (known) {
            text.replace(position, entity.size(), 1, character);
        }
        // Moves on by one character, replaced or not, so a decoded '&' does not start a new
        // entity: &amp;lt; ends as &lt;. After an unknown stretch such as "& b &lt;" the search
        // resumes inside it and finds the inner entity.
        ++position;
    }
}
