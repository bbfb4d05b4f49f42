// The scrambled container: round trips through the packer, and every way a file is refused.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

#include "manual/LittleEndian.h"
#include "manual/ScrambledScript.h"

namespace {

// Builds script containers, either through the packer or field by field, and checks what
// decodeScrambledBytecode makes of them. The round trip compares the decoded bytes with the plain
// ones; two hand-made files pin down the empty payload and the handling of bytes left over after
// the last whole word. The refusal cases start from a good file, damage one thing and expect
// false. Decoding unscrambles inside the buffer it is given, so each test builds its own file.
std::vector<unsigned char> randomBytes(size_t n, unsigned seed) {
    // The C++ standard fixes the output of mt19937 for a given seed, so a failing case repeats
    // with the same bytes on other platforms.
    std::mt19937 random(seed);
    std::vector<unsigned char> bytes(n);
    for (unsigned char& byte : bytes) {
        byte = static_cast<unsigned char>(random() % 7);  // compressible, like real stencils
    }
    return bytes;
}

// Uses EXPECT rather than ASSERT because ASSERT macros need a function returning void. After a
// failed encode the caller still gets whatever is in the vector.
std::vector<unsigned char> pack(const std::vector<unsigned char>& plain, uint16_t low = 0x1234) {
    std::vector<unsigned char> container;
    EXPECT_TRUE(encodeScrambledBytecode(plain.data(), plain.size(), low, container));
    return container;
}

// A header with the given fields followed by payload, unscrambled as given.
std::vector<unsigned char> container(uint32_t size, uint32_t key, uint16_t offset,
                                     const std::vector<unsigned char>& payload) {
    // Layout of the 18 header bytes: mark at 0 to 3, size at 8, key at 12, offset at 16, all
    // numbers little-endian. Bytes 4 to 7 stay zero. The payload is copied to 18 whatever the
    // offset field says, so a test can make the two disagree.
    std::vector<unsigned char> file(18 + payload.size(), 0);
    file[0] = 0xFF;
    file[1] = 'Q';
    file[2] = 'M';
    file[3] = 'X';
    storeLittleEndian32(file.data() + 8, size);
    storeLittleEndian32(file.data() + 12, key);
    storeLittleEndian16(file.data() + 16, offset);
    // An empty vector may return a null data(), which memcpy must not be given even for a length
    // of zero.
    if (!payload.empty()) {
        std::memcpy(file.data() + 18, payload.data(), payload.size());
    }
    return file;
}

TEST(ScrambledScriptTest, PackedBytesComeBackUnchanged) {
    // These are plain sizes, not payload lengths. Each is also passed as the packer's 16-bit
    // argument, where 100000 wraps to 34464, so the round trip runs with several values of it.
    for (size_t n : {1u, 3u, 4u, 5u, 1000u, 100000u}) {
        const std::vector<unsigned char> plain = randomBytes(n, static_cast<unsigned>(n));
        std::vector<unsigned char> file = pack(plain, static_cast<uint16_t>(n));
        std::vector<unsigned char> output;
        ASSERT_TRUE(decodeScrambledBytecode(file.data(), file.size(), output)) << n;
        EXPECT_EQ(output, plain) << n;
    }
}

TEST(ScrambledScriptTest, PayloadOffsetAtTheEndGivesOneZeroByte) {
    // The offset equals the file size, 18, so no payload is left. The declared size of 12345 plays
    // no part: decoding succeeds with a single zero byte.
    std::vector<unsigned char> file = container(12345, 0, 18, {});
    std::vector<unsigned char> output;
    ASSERT_TRUE(decodeScrambledBytecode(file.data(), file.size(), output));
    EXPECT_EQ(output, std::vector<unsigned char>{0});
}

TEST(ScrambledScriptTest, PayloadOfSevenBytesUnscramblesOneWordAndLeavesTheRest) {
    const uint32_t stored = 0x11223344;
    // The upper half must match the payload length for decoding to get as far as unpacking; the
    // lower half is free.
    const uint32_t finalKey = 0x0007ABCD;  // upper half = n = 7
    std::vector<unsigned char> payload(7);
    storeLittleEndian32(payload.data(), stored);
    payload[4] = 0xA1;
    payload[5] = 0xB2;
    payload[6] = 0xC3;
    // The key field holds the final key plus the stored word: 0x0007ABCD + 0x11223344 =
    // 0x1129DF11. Taking the stored word away again gives the final key, and the word then
    // unscrambles to 0x11223344 ^ 0x0007ABCD = 0x11259889.
    std::vector<unsigned char> file = container(10, finalKey + stored, 18, payload);
    std::vector<unsigned char> output;
    // Seven bytes are no zlib stream, so the file is refused after the length check passed ...
    EXPECT_FALSE(decodeScrambledBytecode(file.data(), file.size(), output));
    // ... and the unscrambling was done in place on the one whole word only.
    EXPECT_EQ(loadLittleEndian32(file.data() + 18), stored ^ finalKey);
    // File bytes 22 to 24 are payload bytes 4 to 6, too few for a second word, so they must keep
    // their values.
    EXPECT_EQ(file[22], 0xA1);
    EXPECT_EQ(file[23], 0xB2);
    EXPECT_EQ(file[24], 0xC3);
}

// One refused file. The maker is a plain function pointer, so its lambda may capture nothing, and
// the file is built when the test runs rather than when the suite is registered.
struct RefusedCase {
    const char* what;
    std::vector<unsigned char> (*make)();
};

class RefusedContainerTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedContainerTest, IsRejected) {
    std::vector<unsigned char> file = GetParam().make();
    std::vector<unsigned char> output;
    EXPECT_FALSE(decodeScrambledBytecode(file.data(), file.size(), output)) << GetParam().what;
}

// Decodes to 4096 bytes when left alone, so a refusal below comes from the one change made to it.
std::vector<unsigned char> goodFile() { return pack(randomBytes(4096, 7)); }

INSTANTIATE_TEST_SUITE_P(
    Damaged, RefusedContainerTest,
    ::testing::Values(RefusedCase{"17 bytes",
                                  [] {
                                      auto file = goodFile();
                                      // One byte less than the header needs.
                                      file.resize(17);
                                      return file;
                                  }},
                      RefusedCase{"other letters",
                                  [] {
                                      auto file = goodFile();
                                      file[2] = 'Z';
                                      return file;
                                  }},
                      RefusedCase{"no 0xFF",
                                  [] {
                                      auto file = goodFile();
                                      file[0] = 0xFE;
                                      return file;
                                  }},
                      RefusedCase{"offset beyond the end", [] { return container(10, 0, 19, {}); }},
                      RefusedCase{"length check fails",
                                  [] {
                                      auto file = goodFile();
                                      file[13] ^= 0x01;  // K changes, so the final K's upper half does too
                                      return file;
                                  }},
                      RefusedCase{"payload byte damaged",
                                  [] {
                                      auto file = goodFile();
                                      file[40] ^= 0x10;
                                      return file;
                                  }},
                      RefusedCase{"declared size too small",
                                  [] {
                                      auto file = goodFile();
                                      // One less than the 4096 bytes the stream holds; the case
                                      // after it declares one more. The size has to match exactly
                                      // in both directions.
                                      storeLittleEndian32(file.data() + 8, 4095);
                                      return file;
                                  }},
                      RefusedCase{"declared size too large",
                                  [] {
                                      auto file = goodFile();
                                      storeLittleEndian32(file.data() + 8, 4097);
                                      return file;
                                  }},
                      RefusedCase{"size no zlib stream of n bytes can produce",
                                  [] {
                                      auto file = goodFile();
                                      // Deflate expands by at most about 1032 to 1, so 104857600
                                      // bytes would need a stream of over 100000 bytes, far more
                                      // than 4096 plain bytes pack into.
                                      storeLittleEndian32(file.data() + 8, 100u << 20);  // below the cap
                                      return file;
                                  }},
                      RefusedCase{"size beyond the cap", [] {
                                      // n passes the length check (n mod 65536 = 0 = upper half of K) and is
                                      // large enough for the ratio, so only the fixed cap refuses it.
                                      std::vector<unsigned char> payload(6 * 65536, 0);
                                      return container(kMaxUnpackedScriptSize + 1, 0, 18, payload);
                                  }}));

TEST(ScrambledScriptTest, ShortAndNullInputs) {
    std::vector<unsigned char> output;
    EXPECT_FALSE(decodeScrambledBytecode(nullptr, 0, output));
    // The remaining elements are zero. Only 3 is passed as the length, so the file must be refused
    // for its size although its first bytes are right.
    unsigned char header[18] = {0xFF, 'Q', 'M'};
    EXPECT_FALSE(decodeScrambledBytecode(header, 3, output));
}

}  // namespace
