// See ZipEntryName.h.
#include "Classes/Common/zip/ZipEntryName.h"

#include <cstdint>
#include <cstring>

#include "platform/os/CodePage.h"

// Turns the raw bytes of a stored name into a relative path by settling the encoding, unifying the
// separators and rebuilding the path component by component. isWellFormedUtf8 decides whether an
// unflagged name needs conversion: it takes the length and the smallest allowed value from the
// lead byte, gathers six bits from each following byte and then checks the result. C0 80, for
// instance, decodes to 0, below the minimum 0x80, and is rejected.
bool isWellFormedUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<uint8_t>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        size_t length;
        uint32_t minimum, value;
        if ((lead & 0xE0) == 0xC0) {
            length = 2, minimum = 0x80, value = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, minimum = 0x800, value = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, minimum = 0x10000, value = lead & 0x07;
        } else {
            return false;
        }
        if (text.size() - i < length) return false;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<uint8_t>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            value = (value << 6) | (next & 0x3F);
        }
        if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

// On refusal out may hold a half-built path, so callers must use it only after true. An accepted
// "a\b/./c" becomes "a/b/c".
bool zipEntryPath(std::string_view storedName, bool utf8Flag, ZipEntryPath& out, std::string& reason) {
    if (storedName.empty()) {
        reason = "empty name";
        return false;
    }
    if (std::memchr(storedName.data(), '\0', storedName.size()) != nullptr) {
        reason = "NUL in name";
        return false;
    }
    std::string text;
    if (utf8Flag || isWellFormedUtf8(storedName)) {
        text.assign(storedName);
    } else {
        std::u16string wide;
        if (!hostos::gbkToUtf16(storedName, wide) || !hostos::utf16ToUtf8(wide, text)) {
            reason = "name is neither UTF-8 nor code page 936";
            return false;
        }
    }
    for (char& c : text) {
        if (c == '\\') c = '/';
    }
    out.folder = text.back() == '/';
    out.path.clear();
    size_t start = 0;
    // A name ending in '/' gives one more, empty component where start equals the size; it is
    // skipped, start passes the end and the loop stops.
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view component(text.data() + start, end - start);
        start = end + 1;
        if (component.empty() || component == ".") continue;
        if (component == "..") {
            reason = "\"..\" in name";
            return false;
        }
        // A drive letter at the start of the name (after any separators): "C:x" names another root there.
        if (out.path.empty() && component.size() >= 2 && component[1] == ':' &&
            ((component[0] >= 'A' && component[0] <= 'Z') || (component[0] >= 'a' && component[0] <= 'z'))) {
            reason = "drive letter in name";
            return false;
        }
        // Measured in bytes after any conversion to UTF-8, not in the archive's own encoding.
        if (component.size() > kZipMaxComponentLength) {
            reason = "name component too long";
            return false;
        }
        if (!out.path.empty()) out.path += '/';
        out.path.append(component);
    }
    // Names made of separators and "." alone, such as "./", end here.
    if (out.path.empty()) {
        reason = "empty name";
        return false;
    }
    return true;
}
