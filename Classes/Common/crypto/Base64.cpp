// The decoder's table maps all 256 byte values, so bytes from 0x80 up index it safely as unsigned.
#include "Classes/Common/crypto/Base64.h"

#include <array>

namespace {

// Converts between bytes and base64 text through two constant tables, the second derived from the
// first at compile time. The encoder packs three bytes into a 24-bit group and cuts it into four
// 6-bit indexes; the decoder reverses this. Nothing is kept between calls.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::uint8_t, 256> makeDecodeTable() {
    std::array<std::uint8_t, 256> table{};
    // Stops at 64, so the zero that ends kAlphabet gets no entry; entries not set here stay 0, the
    // same value as 'A'.
    for (int i = 0; i < 64; ++i) {
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
    }
    return table;
}

constexpr std::array<std::uint8_t, 256> kDecodeTable = makeDecodeTable();

}  // namespace

void base64Encode(const void* data, std::size_t count, std::string& out) {
    out.clear();
    if (data == nullptr || count == 0) {
        return;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((count + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= count; i += 3) {
        const std::uint32_t group =
            std::uint32_t(bytes[i]) << 16 | std::uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        out += kAlphabet[group >> 18];
        out += kAlphabet[(group >> 12) & 63];
        out += kAlphabet[(group >> 6) & 63];
        out += kAlphabet[group & 63];
    }
    // One or two bytes are left and the missing ones count as zero: the single byte 0x4D gives
    // "TQ==".
    if (i < count) {
        const bool pair = i + 1 < count;
        const std::uint32_t group =
            std::uint32_t(bytes[i]) << 16 | (pair ? std::uint32_t(bytes[i + 1]) << 8 : 0);
        out += kAlphabet[group >> 18];
        out += kAlphabet[(group >> 12) & 63];
        out += pair ? kAlphabet[(group >> 6) & 63] : '=';
        out += '=';
    }
}

bool base64Decode(const char* text, std::size_t length, std::uint8_t* out, std::size_t capacity) {
    if (text == nullptr || length % 4 != 0 || capacity < length / 4 * 3) {
        return false;
    }
    for (std::size_t i = 0; i < length; i += 4, out += 3) {
        const auto value = [text, i](std::size_t k) -> std::uint32_t {
            return kDecodeTable[static_cast<unsigned char>(text[i + k])];
        };
        // "TQ==" gives the group 0x4D0000, so the fill characters come out as two zero bytes.
        const std::uint32_t group = value(0) << 18 | value(1) << 12 | value(2) << 6 | value(3);
        out[0] = static_cast<std::uint8_t>(group >> 16);
        out[1] = static_cast<std::uint8_t>(group >> 8);
        out[2] = static_cast<std::uint8_t>(group);
    }
    return true;
}
