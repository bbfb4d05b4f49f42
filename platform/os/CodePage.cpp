// UTF-8 and UTF-16 are converted here by hand (they are exact and need no tables); code page 936 goes
// through iconv. Ill-formed UTF-8 is replaced per maximal subpart (one U+FFFD for each broken sequence),
// as the Unicode standard recommends; a lone surrogate in UTF-16 becomes U+FFFD.
#include "platform/os/CodePage.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <vector>

namespace hostos {
namespace {

// Converts text between UTF-8, UTF-16 and code page 936, reporting whether anything had to be
// replaced. The two UTF converters decode one code point at a time and re-encode it, while the
// code page 936 pair shares a single iconv loop that works on bytes. UTF-16 therefore passes
// through little-endian byte strings on its way into or out of iconv. No state is kept between
// calls: each conversion opens and closes its own iconv descriptor.
constexpr char16_t kReplacement = 0xFFFD;

// Picks the shortest form for cp, with six bits in each trailing byte: U+20AC becomes E2 82 AC.
// Callers must not pass surrogates, which would be encoded as they are.
void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// One iconv pass. An input unit that cannot be converted (EILSEQ) is replaced and skipped; an incomplete
// unit at the end (EINVAL) is replaced and ends the pass.
bool convertWithIconv(const char* from, const char* to, const char* in, std::size_t inLength,
                      std::size_t inputUnit, const std::string& replacement, std::string& out) {
    out.clear();
    if (inLength == 0) {
        return true;
    }
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return false;
    }
    bool exact = true;
    std::vector<char> chunk(4 * inLength + 16);
    char* inPtr = const_cast<char*>(in);
    std::size_t inLeft = inLength;
    while (inLeft > 0) {
        char* outPtr = chunk.data();
        std::size_t outLeft = chunk.size();
        std::size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        // Saved at once, because the append below may allocate and change errno.
        int error = errno;
        out.append(chunk.data(), chunk.size() - outLeft);
        if (rc != static_cast<std::size_t>(-1)) {
            break;
        }
        // The full chunk has been appended already and iconv has advanced inPtr and inLeft, so the
        // next pass reuses the chunk from its start.
        if (error == E2BIG) {
            continue;
        }
        exact = false;
        out += replacement;
        std::size_t skip = inputUnit;
        // In little-endian input the odd bytes are the high halves of the units. U+1F600 arrives
        // as 3D D8 00 DE: D8 and DE match the high and low surrogate masks, so all four bytes are
        // skipped together.
        if (inputUnit == 2 && inLeft >= 4 && (static_cast<unsigned char>(inPtr[1]) & 0xFC) == 0xD8 &&
            (static_cast<unsigned char>(inPtr[3]) & 0xFC) == 0xDC) {
            skip = 4;  // an unmappable character outside the BMP is one replacement, not two
        }
        // Requiring more input than is skipped keeps inLeft from wrapping; when the bad unit is
        // the last one, its replacement has been written and the loop can end.
        if (error == EILSEQ && inLeft > skip) {
            inPtr += skip;
            inLeft -= skip;
            continue;
        }
        break;
    }
    // A call without input flushes what the converter still holds and returns it to its initial
    // state, so it has to come before iconv_close.
    char* outPtr = chunk.data();
    std::size_t outLeft = chunk.size();
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    out.append(chunk.data(), chunk.size() - outLeft);
    iconv_close(cd);
    return exact;
}

std::string utf16ToLittleEndianBytes(std::u16string_view in) {
    std::string bytes;
    bytes.reserve(in.size() * 2);
    for (char16_t unit : in) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// A leftover odd byte is ignored. The unsigned casts stop bytes from 0x80 up being sign-extended
// into the other half: FD FF gives 0xFFFD.
std::u16string littleEndianBytesToUtf16(const std::string& bytes) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                       (static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    return units;
}

}  // namespace

bool utf8ToUtf16(std::string_view in, std::u16string& out) {
    out.clear();
    // Enough for any input, since no UTF-8 sequence yields more UTF-16 units than it has bytes.
    out.reserve(in.size());
    bool exact = true;
    const auto byteAt = [&in](std::size_t i) { return static_cast<unsigned char>(in[i]); };
    std::size_t i = 0;
    while (i < in.size()) {
        unsigned char lead = byteAt(i);
        if (lead < 0x80) {
            out += static_cast<char16_t>(lead);
            ++i;
            continue;
        }
        // Zero trailing bytes marks a byte that cannot start a sequence (80 to C1, F5 to FF). low
        // and high bound the next continuation byte.
        int trailing = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        std::uint32_t cp = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            trailing = 1;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            trailing = 2;
            cp = lead & 0x0F;
            low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
            high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            trailing = 3;
            cp = lead & 0x07;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
        }
        std::size_t j = i + 1;
        bool complete = trailing > 0;
        for (int k = 0; k < trailing; ++k, ++j) {
            if (j >= in.size() || byteAt(j) < low || byteAt(j) > high) {
                complete = false;
                break;
            }
            cp = (cp << 6) | (byteAt(j) & 0x3F);
            // Only the first continuation byte has a narrowed range; later ones may be anything
            // from 80 to BF.
            low = 0x80;
            high = 0xBF;
        }
        if (!complete) {
            exact = false;
            out += kReplacement;
            // Resumes at the byte that broke the sequence, since it may start a character itself:
            // E2 82 41 gives one U+FFFD and then "A". A bad lead byte is skipped alone.
            i = trailing > 0 ? j : i + 1;
            continue;
        }
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600, whose upper ten bits give D83D and lower ten DE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 | (cp >> 10));
            out += static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i = j;
    }
    return exact;
}

bool utf16ToUtf8(std::u16string_view in, std::string& out) {
    out.clear();
    // Three bytes per unit is the worst case; a surrogate pair needs only four for its two units.
    out.reserve(in.size() * 3);
    bool exact = true;
    for (std::size_t i = 0; i < in.size(); ++i) {
        std::uint32_t unit = in[i];
        // The bounds test must precede the reads of in[i + 1], so a high surrogate at the very end
        // falls to the lone-surrogate branch.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 &&
            in[i + 1] <= 0xDFFF) {
            appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (in[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            exact = false;
            appendUtf8(out, kReplacement);
        } else {
            appendUtf8(out, unit);
        }
    }
    return exact;
}

bool systemCodePageToUtf16(std::string_view in, std::u16string& out) { return utf8ToUtf16(in, out); }

bool utf16ToSystemCodePage(std::u16string_view in, std::string& out) { return utf16ToUtf8(in, out); }

// The replacement is given in the output encoding because it is spliced into iconv's output bytes.
// An input unit of 1 means that after a bad byte the following one is tried afresh.
bool gbkToUtf16(std::string_view in, std::u16string& out) {
    std::string bytes;
    // U+FFFD as UTF-16LE.
    bool exact =
        convertWithIconv("CP936", "UTF-16LE", in.data(), in.size(), 1, std::string("\xFD\xFF", 2), bytes);
    out = littleEndianBytesToUtf16(bytes);
    return exact;
}

bool utf16ToGbk(std::u16string_view in, std::string& out) {
    const std::string bytes = utf16ToLittleEndianBytes(in);
    return convertWithIconv("UTF-16LE", "CP936", bytes.data(), bytes.size(), 2, "?", out);
}

}  // namespace hostos
