// A block is worked on as one 64-bit word (bit i of the block is bit i of the word), and every table
// is turned once into lookup tables: a bit permutation becomes one table per input byte whose entries
// are the output bits that byte's value sets, and the expansion, the substitution boxes and the round
// permutation of the round function become the expansion's byte tables and one combined table per box.
// The tables count positions from 1. Decryption runs the rounds backwards with the halves' roles
// reversed, which undoes encryption exactly because there is no exchange after the last round.
#include "Classes/Common/crypto/BlockCipher.h"

#include <algorithm>
#include <cstring>

#include "Classes/Common/crypto/BlockCipherTables.h"

namespace {

using namespace blockcipher;

// out bit k = in bit (table[k] - 1), for an input of InBytes bytes.
template <std::size_t InBytes>
struct BytePermutation {
    std::uint64_t part[InBytes][256];

    BytePermutation(const std::uint8_t* table, std::size_t count) : part{} {
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t from = table[k] - 1u;
            for (unsigned value = 0; value < 256; ++value) {
                if ((value >> (from % 8)) & 1) {
                    part[from / 8][value] |= std::uint64_t(1) << k;
                }
            }
        }
    }

    std::uint64_t apply(std::uint64_t in) const {
        std::uint64_t out = 0;
        for (std::size_t byte = 0; byte < InBytes; ++byte) {
            out |= part[byte][(in >> (8 * byte)) & 0xFF];
        }
        return out;
    }
};

struct LookupTables {
    BytePermutation<8> initial{kInitialPermutation, 64};
    BytePermutation<8> final{kFinalPermutation, 64};
    BytePermutation<4> expansion{kExpansion, 48};
    // Box b's four output bits for the six expanded bits 6b..6b+5 (bit 0 the first), put through the
    // round permutation.
    std::uint32_t substitution[8][64] = {};

    LookupTables() {
        const BytePermutation<4> roundPermutation(kRoundPermutation, 32);
        for (int box = 0; box < 8; ++box) {
            for (unsigned six = 0; six < 64; ++six) {
                const unsigned row = 2 * (six & 1) + ((six >> 5) & 1);
                const unsigned column = 8 * ((six >> 1) & 1) + 4 * ((six >> 2) & 1) + 2 * ((six >> 3) & 1) +
                                        ((six >> 4) & 1);
                const std::uint64_t value = kSubstitutionBoxes[64 * box + 16 * row + column];
                substitution[box][six] = static_cast<std::uint32_t>(roundPermutation.apply(value << (4 * box)));
            }
        }
    }
};

const LookupTables& lookupTables() {
    static const LookupTables tables;
    return tables;
}

// The round function f(R, K).
std::uint32_t roundFunction(const LookupTables& tables, std::uint32_t half, std::uint64_t roundKey) {
    const std::uint64_t expanded = tables.expansion.apply(half) ^ roundKey;
    std::uint32_t out = 0;
    for (int box = 0; box < 8; ++box) {
        out |= tables.substitution[box][(expanded >> (6 * box)) & 0x3F];
    }
    return out;
}

std::uint64_t loadBlock(const std::uint8_t* bytes) {
    std::uint64_t word = 0;
    for (int i = 7; i >= 0; --i) {
        word = word << 8 | bytes[i];
    }
    return word;
}

void storeBlock(std::uint64_t word, std::uint8_t* bytes) {
    for (int i = 0; i < 8; ++i) {
        bytes[i] = static_cast<std::uint8_t>(word >> (8 * i));
    }
}

// The key schedule, one bit per byte: it runs once per key.
void unpackBits(const std::uint8_t* bytes, std::size_t bitCount, std::uint8_t* bits) {
    for (std::size_t i = 0; i < bitCount; ++i) {
        bits[i] = (bytes[i / 8] >> (i % 8)) & 1;
    }
}

// New bit k = old bit (k + count) mod length.
void rotateBitsLeft(std::uint8_t* bits, std::size_t length, std::size_t count) {
    std::rotate(bits, bits + count % length, bits + length);
}

}  // namespace

void BlockCipher::makeRoundKeys(const std::uint8_t* key) {
    if (haveRoundKeys_ && std::memcmp(key_, key, kKeyBufferLength) == 0) {
        return;
    }
    std::memcpy(key_, key, kKeyBufferLength);
    std::uint8_t keyBits[64];
    unpackBits(key_, 64, keyBits);
    std::uint8_t halves[56];  // C is bits 0-27, D bits 28-55
    for (int k = 0; k < 56; ++k) {
        halves[k] = keyBits[kKeyChoice[k] - 1];
    }
    for (int round = 0; round < 16; ++round) {
        rotateBitsLeft(halves, 28, kRotationCounts[round]);
        rotateBitsLeft(halves + 28, 28, kRotationCounts[round]);
        std::uint64_t roundKey = 0;
        for (int k = 0; k < 48; ++k) {
            roundKey |= std::uint64_t(halves[kRoundKeyChoice[k] - 1]) << k;
        }
        roundKeys_[round] = roundKey;
    }
    haveRoundKeys_ = true;
}

void BlockCipher::cryptBlock(std::uint8_t* out, const std::uint8_t* in, const RoundKeys& roundKeys,
                             bool encrypt) {
    const LookupTables& tables = lookupTables();
    const std::uint64_t block = tables.initial.apply(loadBlock(in));
    std::uint32_t left = static_cast<std::uint32_t>(block);  // bits 0-31
    std::uint32_t right = static_cast<std::uint32_t>(block >> 32);
    for (int n = 0; n < 16; ++n) {
        if (encrypt) {
            // (L, R) <- (R, L ^ f(R, K[n]))
            left ^= roundFunction(tables, right, roundKeys[n]);
        } else {
            // (L, R) <- (R ^ f(L, K[15 - n]), L)
            right ^= roundFunction(tables, left, roundKeys[15 - n]);
        }
        std::swap(left, right);
    }
    storeBlock(tables.final.apply(left | std::uint64_t(right) << 32), out);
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
