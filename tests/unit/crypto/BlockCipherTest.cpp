// The block cipher: frozen vectors (which pin the tables, the bit order and the round structure), the
// independent Python implementation on more cases, and the length and key rules.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "Classes/Common/crypto/BlockCipher.h"
#include "Classes/Common/crypto/BlockCipherTables.h"
#include "Classes/Common/crypto/Md5.h"
#include "tests/unit/crypto/BitwiseBlockCipher.h"
#include "tests/unit/crypto/ReferenceRunner.h"

namespace {

using testref::toHex;

// Checks the block cipher against frozen results, a reference reached through runReference and the
// bit-per-byte form. The helpers use a new cipher object per call, while the tests of refusal and
// of key changes keep one object to see what state survives. Frozen values fix the exact output,
// and the remaining tests check properties such as padding, key length and the independence of
// blocks.
std::string encrypt(const std::string& key, const std::string& data) {
    BlockCipher cipher;
    const std::uint8_t* out = cipher.encrypt(data.data(), data.size(), key.data(), key.size());
    // The bytes are copied while the cipher object still exists. The text "null" has four
    // characters, so it cannot be mistaken for a result made of whole blocks.
    return out == nullptr ? "null" : std::string(reinterpret_cast<const char*>(out), cipher.outputLength());
}

std::string decrypt(const std::string& key, const std::string& data) {
    BlockCipher cipher;
    const std::uint8_t* out = cipher.decrypt(data.data(), data.size(), key.data(), key.size());
    // The length comes from the input, because outputLength is 0 after a decryption.
    return out == nullptr ? "null" : std::string(reinterpret_cast<const char*>(out), data.size());
}

std::string pattern(std::size_t length, int step) {
    std::string data;
    for (std::size_t i = 0; i < length; ++i) {
        // With step 7 the bytes run 3, 10, 17 and so on, and wrap at i = 37, where 262 becomes 6.
        // The data depends on nothing but its arguments, so frozen results stay valid.
        data += static_cast<char>((i * step + 3) & 0xFF);
    }
    return data;
}

std::string counting(std::size_t length) {
    std::string data;
    for (std::size_t i = 0; i < length; ++i) {
        data += static_cast<char>(i);
    }
    return data;
}

// The cases cover two full blocks, a one-byte key with one byte of data, and a 20-byte key over
// three blocks.
TEST(BlockCipher, MatchesFrozenVectors) {
    EXPECT_EQ(toHex(encrypt("ABCDEFGH", "role-data block!")), "55c876f2ba6353dfb68d46afdbdc1061");
    EXPECT_EQ(toHex(encrypt("\x01", "\x01")), "e09d4f0f562715bf");
    EXPECT_EQ(toHex(encrypt("0123456789ABCDEF0123", counting(24))),
              "9df183eb671e9df24c2a8310f52a989d5d289f8d150a68c0");
    // 512 bytes is the longest input accepted. Its result is compared through an MD5 digest to
    // keep the expected value short.
    EXPECT_EQ(md5Hex(encrypt("K3y!K3y!", pattern(512, 7))), "78730761ed89a1b116bb6b4136fc2ff8");
}

TEST(BlockCipher, AgreesWithTheReferenceInBothDirections) {
    // The second key contains a zero byte, so its length is given explicitly; a plain literal
    // would end there. The data lengths of 1, 40 and 504 bytes give 1, 5 and 63 blocks.
    const std::pair<std::string, std::string> cases[] = {
        {"key", "x"},
        {std::string("\xff\x00\x80\x7f\x01\xfe\x55\xaa", 8), pattern(40, 13)},
        {"long key beyond 16", pattern(504, 3)}};
    for (const auto& [key, data] : cases) {
        bool ok = false;
        const std::string cipherText = encrypt(key, data);
        // Hex lets keys and data with zero or non-text bytes pass as arguments.
        EXPECT_EQ(cipherText, testref::runReference({"block", "encrypt", toHex(key), toHex(data)}, ok));
        EXPECT_TRUE(ok);
        EXPECT_EQ(decrypt(key, cipherText),
                  testref::runReference({"block", "decrypt", toHex(key), toHex(cipherText)}, ok));
        EXPECT_TRUE(ok);
    }
}

TEST(BlockCipher, DecryptionGivesBackTheDataWithItsPadding) {
    for (std::size_t length : {1u, 7u, 8u, 9u, 100u, 512u}) {
        const std::string data = pattern(length, 29);
        const std::string cipherText = encrypt("device!!", data);
        // The size is rounded up to whole blocks: 9 becomes 16 / 8 * 8 = 16, and 8 stays 8. This
        // has to hold before the next check, whose subtraction would wrap if the cipher text were
        // shorter than the data.
        ASSERT_EQ(cipherText.size(), (length + 7) / 8 * 8) << length;
        EXPECT_EQ(decrypt("device!!", cipherText), data + std::string(cipherText.size() - length, '\0'))
            << length;
    }
}

TEST(BlockCipher, RefusesInvalidArgumentsWithNullAndNoOutputLength) {
    BlockCipher cipher;
    // 520 bytes back the longest length tried below, so the oversized cases still point at real
    // data.
    const std::string data(520, 'd');
    const char* key = "12345678";
    // 513 is one byte over the limit. For decryption, 7 and 9 are not whole blocks, while 520 is a
    // whole number of blocks and fails for its size alone.
    struct Case {
        const char* name;
        bool encrypting;
        const void* data;
        std::uint32_t length;
        const void* key;
        std::uint32_t keyLength;
    } cases[] = {
        {"encrypt 513 bytes", true, data.data(), 513, key, 8},
        {"encrypt 0 bytes", true, data.data(), 0, key, 8},
        {"encrypt null data", true, nullptr, 8, key, 8},
        {"encrypt empty key", true, data.data(), 8, key, 0},
        {"encrypt null key", true, data.data(), 8, nullptr, 8},
        {"decrypt 7 bytes", false, data.data(), 7, key, 8},
        {"decrypt 9 bytes", false, data.data(), 9, key, 8},
        {"decrypt 520 bytes", false, data.data(), 520, key, 8},
        {"decrypt 0 bytes", false, data.data(), 0, key, 8},
        {"decrypt empty key", false, data.data(), 8, key, 0},
    };
    for (const Case& c : cases) {
        // A successful encryption first sets the output length to 8, so the 0 expected below must
        // come from the refused call.
        ASSERT_NE(cipher.encrypt("x", 1, key, 8), nullptr);
        const std::uint8_t* out = c.encrypting ? cipher.encrypt(c.data, c.length, c.key, c.keyLength)
                                               : cipher.decrypt(c.data, c.length, c.key, c.keyLength);
        EXPECT_EQ(out, nullptr) << c.name;
        EXPECT_EQ(cipher.outputLength(), 0u) << c.name;
    }
    // The limit itself is accepted in both directions.
    EXPECT_NE(cipher.encrypt(data.data(), 512, key, 8), nullptr);
    EXPECT_EQ(cipher.outputLength(), 512u);
    EXPECT_NE(cipher.decrypt(data.data(), 512, key, 8), nullptr);
    EXPECT_EQ(cipher.outputLength(), 0u) << "decryption leaves the output length at 0";
}

TEST(BlockCipher, OnlyTheFirstEightKeyBytesCountAndShortKeysAreZeroPadded) {
    const std::string data = pattern(16, 5);
    EXPECT_EQ(encrypt("ABCDEFGH-one", data), encrypt("ABCDEFGH-two-longer-than-16", data));
    EXPECT_EQ(encrypt("ABC", data), encrypt(std::string("ABC\0\0\0\0\0", 8), data));
    EXPECT_NE(encrypt("ABCDEFGH", data), encrypt("ABCDEFGI", data));
}

TEST(BlockCipher, OneObjectFollowsEveryChangeOfKey) {
    const std::string data = pattern(24, 11);
    // The second key differs from the first in one bit, and the last one returns to the first. An
    // object that kept round keys from an earlier call would disagree with the new object used by
    // encrypt.
    const std::string keys[] = {"ABCDEFGH", "ABCDEFGI", std::string(8, '\0'), "ABCDEFGH"};
    BlockCipher cipher;
    for (const std::string& key : keys) {
        const std::uint8_t* out = cipher.encrypt(data.data(), data.size(), key.data(), key.size());
        ASSERT_NE(out, nullptr);
        // Copying the result keeps the input of the decryption apart from the object that is
        // called again.
        const std::string cipherText(reinterpret_cast<const char*>(out), cipher.outputLength());
        EXPECT_EQ(cipherText, encrypt(key, data)) << toHex(key);
        out = cipher.decrypt(cipherText.data(), cipherText.size(), key.data(), key.size());
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out), data.size()), data) << toHex(key);
    }
}

// Random keys (of every length, so short keys are zero-padded and long ones cut) and random data of every
// block count, through one object whose key changes at every call, against the bit-per-byte form.
TEST(BlockCipher, AgreesWithTheBitwiseFormOnRandomKeysAndBlocks) {
    // The fixed seed makes mt19937 repeat the same cases in each run, so a failure can be
    // reproduced.
    std::mt19937 random(20261222);
    const auto bytes = [&random](std::size_t count) {
        std::string out;
        for (std::size_t i = 0; i < count; ++i) {
            out += static_cast<char>(random() & 0xFF);
        }
        return out;
    };
    BlockCipher cipher;
    for (int round = 0; round < 400; ++round) {
        // Lengths run from 1 to 20, on both sides of the eight bytes that count. Zero is left out
        // here and for the data because the cipher refuses it.
        const std::string key = bytes(1 + random() % 20);
        const std::string data = bytes(1 + random() % BlockCipher::kMaxDataLength);
        const std::uint8_t* out = cipher.encrypt(data.data(), data.size(), key.data(), key.size());
        ASSERT_NE(out, nullptr);
        const std::string cipherText(reinterpret_cast<const char*>(out), cipher.outputLength());
        ASSERT_EQ(toHex(cipherText), toHex(testref::bitwiseBlockCipher(key, data, true)))
            << "key " << toHex(key) << ", " << data.size() << " bytes";
        // Decryption gets fresh random blocks instead of the cipher text, so it is compared on
        // input that encryption did not produce. The size of the cipher text is already a whole
        // number of blocks.
        const std::string blocks = bytes(cipherText.size());
        out = cipher.decrypt(blocks.data(), blocks.size(), key.data(), key.size());
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(toHex(std::string(reinterpret_cast<const char*>(out), blocks.size())),
                  toHex(testref::bitwiseBlockCipher(key, blocks, false)))
            << "key " << toHex(key) << ", " << blocks.size() << " bytes";
    }
}

TEST(BlockCipher, EncryptsEachBlockOnItsOwn) {
    // The adjacent literals join into 24 bytes, so the blocks start at 0, 8 and 16.
    const std::string cipherText = encrypt("ecb-key!",
                                           "same8byt"
                                           "same8byt"
                                           "other8by");
    // Any chaining from the first block into the second would make these two differ.
    EXPECT_EQ(cipherText.substr(0, 8), cipherText.substr(8, 8));
    EXPECT_NE(cipherText.substr(0, 8), cipherText.substr(16, 8));
}

TEST(BlockCipherTables, FinalPermutationUndoesTheInitialOne) {
    for (int k = 0; k < 64; ++k) {
        const int afterInitial = blockcipher::kInitialPermutation[k] - 1;
        // The initial permutation moves bit afterInitial to place k, so the final one must take
        // its bit afterInitial from place k. Decryption relies on this to recover the two halves
        // as the last round left them.
        EXPECT_EQ(blockcipher::kFinalPermutation[afterInitial] - 1, k);
    }
}

}  // namespace
