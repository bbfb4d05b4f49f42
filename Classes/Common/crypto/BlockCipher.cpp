// Bits are held one per byte (0 or 1) while a block or key is worked on; the tables count positions
// from 1. Decryption runs the rounds backwards with the halves' roles reversed, which undoes encryption
// exactly because there is no exchange after the last round.
#include "Classes/Common/crypto/BlockCipher.h"

#include <algorithm>
#include <cstring>

#include "Classes/Common/crypto/BlockCipherTables.h"

namespace {

using namespace blockcipher;

void unpackBits(const std::uint8_t* bytes, std::size_t bitCount, std::uint8_t* bits) {
    for (std::size_t i = 0; i < bitCount; ++i) {
        bits[i] = (bytes[i / 8] >> (i % 8)) & 1;
    }
}

void packBits(const std::uint8_t* bits, std::size_t bitCount, std::uint8_t* bytes) {
    std::memset(bytes, 0, (bitCount + 7) / 8);
    for (std::size_t i = 0; i < bitCount; ++i) {
        bytes[i / 8] |= static_cast<std::uint8_t>(bits[i] << (i % 8));
    }
}

void xorBits(std::uint8_t* bits, const std::uint8_t* other, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        bits[i] ^= other[i];
    }
}

// New bit k = old bit (k + count) mod length.
void rotateBitsLeft(std::uint8_t* bits, std::size_t length, std::size_t count) {
    std::rotate(bits, bits + count % length, bits + length);
}

// Bit k of out = bit (table[k] - 1) of in.
void permute(std::uint8_t* out, const std::uint8_t* in, const std::uint8_t* table, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
        out[k] = in[table[k] - 1];
    }
}

// The round function f(R, K) into out[32].
void roundFunction(std::uint8_t* out, const std::uint8_t* half, const std::uint8_t* roundKey) {
    std::uint8_t expanded[48];
    permute(expanded, half, kExpansion, 48);
    xorBits(expanded, roundKey, 48);
    std::uint8_t substituted[32];
    for (int box = 0; box < 8; ++box) {
        const std::uint8_t* x = expanded + 6 * box;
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

void BlockCipher::makeRoundKeys(const std::uint8_t* key) {
    std::memcpy(key_, key, kKeyBufferLength);
    std::uint8_t keyBits[64];
    unpackBits(key_, 64, keyBits);
    std::uint8_t halves[56];  // C is bits 0-27, D bits 28-55
    permute(halves, keyBits, kKeyChoice, 56);
    for (int round = 0; round < 16; ++round) {
        rotateBitsLeft(halves, 28, kRotationCounts[round]);
        rotateBitsLeft(halves + 28, 28, kRotationCounts[round]);
        permute(roundKeys_[round], halves, kRoundKeyChoice, 48);
    }
}

void BlockCipher::cryptBlock(std::uint8_t* out, const std::uint8_t* in, const RoundKeys& roundKeys,
                             bool encrypt) {
    std::uint8_t inputBits[64];
    unpackBits(in, 64, inputBits);
    std::uint8_t block[64];  // L is bits 0-31, R bits 32-63
    permute(block, inputBits, kInitialPermutation, 64);
    std::uint8_t* left = block;
    std::uint8_t* right = block + 32;
    std::uint8_t f[32];
    for (int n = 0; n < 16; ++n) {
        if (encrypt) {
            // (L, R) <- (R, L ^ f(R, K[n]))
            roundFunction(f, right, roundKeys[n]);
            xorBits(left, f, 32);
        } else {
            // (L, R) <- (R ^ f(L, K[15 - n]), L)
            roundFunction(f, left, roundKeys[15 - n]);
            xorBits(right, f, 32);
        }
        std::swap_ranges(left, left + 32, right);
    }
    std::uint8_t outputBits[64];
    permute(outputBits, block, kFinalPermutation, 64);
    packBits(outputBits, 64, out);
}

bool BlockCipher::start(const void* data, std::uint32_t length, const void* key, std::uint32_t keyLength) {
    outputLength_ = 0;
    if (data == nullptr || key == nullptr || length == 0 || keyLength == 0 || length > kMaxDataLength) {
        return false;
    }
    std::uint8_t keyBuffer[kKeyBufferLength] = {};
    std::memcpy(keyBuffer, key, std::min<std::size_t>(keyLength, kKeyBufferLength));
    makeRoundKeys(keyBuffer);
    return true;
}

void BlockCipher::cryptAll(const std::uint8_t* data, std::uint32_t length, bool encrypt) {
    for (std::uint32_t offset = 0; offset < length; offset += 8) {
        std::uint8_t block[8] = {};
        std::memcpy(block, data + offset, std::min<std::uint32_t>(8, length - offset));
        cryptBlock(output_ + offset, block, roundKeys_, encrypt);
    }
}

const std::uint8_t* BlockCipher::encrypt(const void* data, std::uint32_t length, const void* key,
                                         std::uint32_t keyLength) {
    if (!start(data, length, key, keyLength)) {
        return nullptr;
    }
    outputLength_ = (length + 7) & ~7u;
    cryptAll(static_cast<const std::uint8_t*>(data), length, true);
    return output_;
}

const std::uint8_t* BlockCipher::decrypt(const void* data, std::uint32_t length, const void* key,
                                         std::uint32_t keyLength) {
    if (length % 8 != 0 || !start(data, length, key, keyLength)) {
        outputLength_ = 0;
        return nullptr;
    }
    cryptAll(static_cast<const std::uint8_t*>(data), length, false);
    return output_;
}
