// Little-endian loads and stores at any alignment, for the compiled-script containers.
#pragma once

#include <cstdint>

// Reads and writes integers byte by byte, lowest byte first, so neither the machine's byte order
// nor the pointer's alignment matters. The wider functions are mostly built from the narrower
// ones, and the caller must provide the full width at p.
inline uint32_t loadLittleEndian16(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
}

inline uint32_t loadLittleEndian32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

inline uint64_t loadLittleEndian64(const unsigned char* p) {
    return static_cast<uint64_t>(loadLittleEndian32(p)) | static_cast<uint64_t>(loadLittleEndian32(p + 4))
                                                              << 32;
}

inline void storeLittleEndian16(unsigned char* p, uint32_t value) {
    p[0] = static_cast<unsigned char>(value);
    p[1] = static_cast<unsigned char>(value >> 8);
}

inline void storeLittleEndian32(unsigned char* p, uint32_t value) {
    // The 16-bit store drops the upper half, so 0x12345678 is written as 78 56, then 34 12.
    storeLittleEndian16(p, value);
    storeLittleEndian16(p + 2, value >> 16);
}

inline void storeLittleEndian64(unsigned char* p, uint64_t value) {
    storeLittleEndian32(p, static_cast<uint32_t>(value));
    storeLittleEndian32(p + 4, static_cast<uint32_t>(value >> 32));
}
