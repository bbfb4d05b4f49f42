// The block cipher of the role data: a 16-round Feistel network on 64-bit blocks with a 64-bit key, in
// electronic code book mode over at most 512 bytes. It has the classic layout (initial permutation,
// expansion, eight 6-to-4 substitution boxes, round permutation, final permutation) but its own tables
// (BlockCipherTables.h) and no exchange of the halves after the last round, so it is not DES.
// Bit i of a key or block is bit (i mod 8), least significant first, of byte (i div 8).
#pragma once

#include <cstddef>
#include <cstdint>

class BlockCipher {
  public:
    static constexpr std::uint32_t kMaxDataLength = 512;
    static constexpr std::size_t kKeyBufferLength = 16;
    // Round key n holds its 48 bits in bits 0-47, bit k of the key being bit k of the word.
    using RoundKeys = std::uint64_t[16];

    // Encrypts `length` bytes, the last block padded with zero bytes; the output is outputLength() bytes
    // (the length rounded up to a multiple of 8). Null when data or key is null, either length is 0, or
    // the data is longer than 512 bytes. Only the first 8 key bytes matter; a shorter key acts as if
    // padded with zero bytes. The result stays valid until the next call on this object.
    const std::uint8_t* encrypt(const void* data, std::uint32_t length, const void* key,
                                std::uint32_t keyLength);
    // Decrypts `length` bytes (a multiple of 8, at most 512); the result has the same length and keeps any
    // zero bytes that padded the last block. Null for invalid arguments, as encrypt; outputLength() stays 0.
    const std::uint8_t* decrypt(const void* data, std::uint32_t length, const void* key,
                                std::uint32_t keyLength);

    // Stores the 16-byte key buffer and the round keys made from its first 64 bits. A call with the key
    // buffer already stored keeps the round keys it has.
    void makeRoundKeys(const std::uint8_t* key);
    // One 8-byte block in either direction.
    static void cryptBlock(std::uint8_t* out, const std::uint8_t* in, const RoundKeys& roundKeys,
                           bool encrypt);

    std::uint32_t outputLength() const { return outputLength_; }

  private:
    // Checks the arguments and sets up the key; false for arguments that give a null result.
    bool start(const void* data, std::uint32_t length, const void* key, std::uint32_t keyLength);
    void cryptAll(const std::uint8_t* data, std::uint32_t length, bool encrypt);

    RoundKeys roundKeys_ = {};
    std::uint8_t key_[kKeyBufferLength] = {};
    bool haveRoundKeys_ = false;
    std::uint8_t output_[kMaxDataLength] = {};
    std::uint32_t outputLength_ = 0;
};
