// Loads and stores of 32-bit words in a fixed byte order from unaligned memory, for the digests and
// ciphers. memcpy keeps them free of alignment and aliasing faults; compilers turn them into single moves.
#pragma once

#include <cstdint>
#include <cstring>

namespace byteorder {

inline std::uint32_t loadLittle32(const std::uint8_t* p) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::uint32_t word;
    std::memcpy(&word, p, 4);
    return word;
#else
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
#endif
}

inline std::uint32_t loadBig32(const std::uint8_t* p) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return __builtin_bswap32(loadLittle32(p));
#else
    std::uint32_t word;
    std::memcpy(&word, p, 4);
    return word;
#endif
}

inline void storeLittle32(std::uint8_t* p, std::uint32_t word) {
    p[0] = static_cast<std::uint8_t>(word);
    p[1] = static_cast<std::uint8_t>(word >> 8);
    p[2] = static_cast<std::uint8_t>(word >> 16);
    p[3] = static_cast<std::uint8_t>(word >> 24);
}

inline void storeBig32(std::uint8_t* p, std::uint32_t word) {
    p[0] = static_cast<std::uint8_t>(word >> 24);
    p[1] = static_cast<std::uint8_t>(word >> 16);
    p[2] = static_cast<std::uint8_t>(word >> 8);
    p[3] = static_cast<std::uint8_t>(word);
}

inline std::uint32_t rotateLeft(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

}  // namespace byteorder
