// The bit-per-byte block cipher (see BitwiseBlockCipher.h). Tables count positions from 1; decryption
// runs the rounds backwards with the halves' roles reversed.
#include "tests/unit/crypto/BitwiseBlockCipher.h"

#include <algorithm>
#include <cstdint>

#include "Classes/Common/crypto/BlockCipherTables.h"

namespace testref {

namespace {

using namespace blockcipher;

// Enciphers or deciphers eight-byte blocks with each bit held in its own byte, so a table step is
// a plain indexed copy. The key is expanded once into sixteen 48-bit round keys. Each block then
// passes the initial permutation, sixteen rounds and the final permutation before its bits are
// packed again. Nothing carries over between blocks, so equal blocks give equal results.
void unpackBits(const std::uint8_t* bytes, std::size_t bitCount, std::uint8_t* bits) {
    for (std::size_t i = 0; i < bitCount; ++i) {
        // Bit 0 is the lowest bit of a byte: i = 10 reads bit 2 of byte 1. The packing at the end
        // of the cipher must use the same order.
        bits[i] = (bytes[i / 8] >> (i % 8)) & 1;
    }
}

// Bit k of out = bit (table[k] - 1) of in.
void permute(std::uint8_t* out, const std::uint8_t* in, const std::uint8_t* table, std::size_t count) {
    // The arrays must not overlap, since an entry already written could be read again as input.
    for (std::size_t k = 0; k < count; ++k) {
        out[k] = in[table[k] - 1];
    }
}

void roundFunction(std::uint8_t* out, const std::uint8_t* half, const std::uint8_t* roundKey) {
    std::uint8_t expanded[48];
    permute(expanded, half, kExpansion, 48);
    for (int i = 0; i < 48; ++i) {
        expanded[i] ^= roundKey[i];
    }
    std::uint8_t substituted[32];
    for (int box = 0; box < 8; ++box) {
        const std::uint8_t* x = expanded + 6 * box;
        // The outer two bits choose the row and the middle four the column. Bits 1,0,1,1,0,1 give
        // row 3 and column 6, which for box 2 is entry 128 + 48 + 6 = 182.
        const int row = 2 * x[0] + x[5];
        const int column = 8 * x[1] + 4 * x[2] + 2 * x[3] + x[4];
        const std::uint8_t value = kSubstitutionBoxes[64 * box + 16 * row + column];
        for (int bit = 0; bit < 4; ++bit) {
            substituted[4 * box + bit] = (value >> bit) & 1;
        }
    }
    permute(out, substituted, kRoundPermutation, 32);
}

}  // namespace

std::string bitwiseBlockCipher(const std::string& key, const std::string& data, bool encrypt) {
    std::uint8_t keyBytes[8] = {};
    std::copy_n(key.begin(), std::min<std::size_t>(key.size(), 8), keyBytes);
    std::uint8_t keyBits[64];
    unpackBits(keyBytes, 64, keyBits);
    std::uint8_t halves[56];  // C is bits 0-27, D bits 28-55
    permute(halves, keyBits, kKeyChoice, 56);
    std::uint8_t roundKeys[16][48];
    for (int round = 0; round < 16; ++round) {
        // Both halves rotate left separately, and the turns add up from round to round. The
        // remainder keeps the split point inside the 28 bits.
        std::rotate(halves, halves + kRotationCounts[round] % 28, halves + 28);
        std::rotate(halves + 28, halves + 28 + kRotationCounts[round] % 28, halves + 56);
        permute(roundKeys[round], halves, kRoundKeyChoice, 48);
    }

    std::string out;
    for (std::size_t offset = 0; offset < data.size(); offset += 8) {
        std::uint8_t in[8] = {};
        // A short last block keeps its zero bytes: 10 bytes of data give 16 bytes of output.
        std::copy_n(data.begin() + offset, std::min<std::size_t>(8, data.size() - offset), in);
        std::uint8_t inputBits[64];
        unpackBits(in, 64, inputBits);
        std::uint8_t block[64];  // L is bits 0-31, R bits 32-63
        permute(block, inputBits, kInitialPermutation, 64);
        std::uint8_t* left = block;
        std::uint8_t* right = block + 32;
        for (int n = 0; n < 16; ++n) {
            std::uint8_t f[32];
            // Encryption turns (L, R) into (R, L ^ f(R)). Decryption finds that R on the left,
            // computes the same f from it, XORs it out of the right half and swaps, giving (L, R)
            // again. This needs the round keys in reverse order and the swap after the last round
            // as well.
            roundFunction(f, encrypt ? right : left, roundKeys[encrypt ? n : 15 - n]);
            std::uint8_t* target = encrypt ? left : right;
            for (int i = 0; i < 32; ++i) {
                target[i] ^= f[i];
            }
            std::swap_ranges(left, left + 32, right);
        }
        std::uint8_t outputBits[64];
        permute(outputBits, block, kFinalPermutation, 64);
        for (int byte = 0; byte < 8; ++byte) {
            std::uint8_t value = 0;
            for (int bit = 0; bit < 8; ++bit) {
                value |= static_cast<std::uint8_t>(outputBits[8 * byte + bit] << bit);
            }
            out += static_cast<char>(value);
        }
    }
    return out;
}

}  // namespace testref
