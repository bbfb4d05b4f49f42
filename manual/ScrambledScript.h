// The scrambled compiled-script container (".qmx"). Its payload, once unscrambled and unpacked (zlib form),
// holds exactly the bytes of a ".jsc" file. All integers are little-endian:
//
//   offset  size  field
//   0       4     0xFF "QMX"
//   4       4     reserved, not read
//   8       4     S: size of the unpacked bytes
//   12      4     K: initial running value of the unscrambling
//   16      2     O: offset of the payload from the start of the file (may point into the header)
//   O       n     payload: a zlib stream whose whole 32-bit words are scrambled; n = file length - O
//
// Unscrambling runs from the last whole word back to the first: K -= word; word ^= K. The file is
// accepted only when the upper 16 bits of the final K equal the lower 16 bits of n.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "manual/ByteBuffer.h"

constexpr size_t kScrambledHeaderSize = 18;
// Largest unpacked size accepted; compiled scripts are far smaller.
constexpr uint32_t kMaxUnpackedScriptSize = 256u << 20;
// zlib expands at most about 1032 to 1; a declared size beyond that cannot be genuine.
constexpr uint64_t kMaxZlibExpansion = 1032;

// Unscrambles the payload in place in bytes and unpacks it into output. An empty payload (O equal to the
// file length) gives one zero byte. False for a short file, a wrong signature, a payload offset beyond
// the end, a failed length check, a declared size that n bytes cannot produce or beyond the cap, and a
// damaged zlib stream or one that does not unpack to exactly the declared size (as zlib's uncompress
// refuses it); output is then unspecified. The decoder is libdeflate's, which takes a few malformed
// streams that zlib refuses and no compressor writes (the length codes 286 and 287, read as length 258;
// a Huffman table of one 1-bit code whose unused bit pattern is read as that code); their checksum and
// size must still match, and what they unpack to still has to pass the ".jsc" checks.
[[nodiscard]] bool decodeScrambledBytecode(unsigned char* bytes, size_t length, ByteBuffer& output);
// The same into a byte list (zeroed first; the loader uses the form above).
[[nodiscard]] bool decodeScrambledBytecode(unsigned char* bytes, size_t length,
                                           std::vector<unsigned char>& output);

// The inverse: compresses plain (at most kMaxUnpackedScriptSize bytes) and scrambles it into a whole
// container whose payload starts right after the header. lowKeyBits chooses the free lower half of the
// final running value. False when plain is too large or zlib fails.
[[nodiscard]] bool encodeScrambledBytecode(const unsigned char* plain, size_t length, uint16_t lowKeyBits,
                                           std::vector<unsigned char>& container);

// The container for a zlib stream of n bytes (taken as it is, valid or not) that declares unpackedSize.
void wrapScrambledPayload(const unsigned char* stream, size_t n, uint32_t unpackedSize, uint16_t lowKeyBits,
                          std::vector<unsigned char>& container);
