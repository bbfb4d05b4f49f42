// The role-data cipher with a fixed key and pad: frozen texts, the Python reference, the layout lengths,
// the decoder's refusals, and the pad generator against the C run time it reproduces.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "Classes/Common/crypto/Base64.h"
#include "Classes/Common/crypto/BlockCipher.h"
#include "Classes/Common/util/ByteOrder.h"
#include "Classes/Common/crypto/DeviceCode.h"
#include "Classes/Common/crypto/RoleDataCipher.h"
#include "tests/unit/crypto/ReferenceRunner.h"

namespace {

using testref::toHex;

// Pins the role-data text format with fixed inputs: keyOfBlock() derives a key from eight chosen
// words and makeRoleDataPad() makes the pad from a fixed second, so the encoded text can be
// compared literally. Encoding takes text, key and pad, while decoding takes only the key, because
// the text starts with the enciphered pad. Refusals show as an empty string. One test uses
// roleDataEncode() and roleDataDecode(), which are given no key, and so checks just repeatability
// and round trips.
constexpr std::uint32_t kNow = 1700000000;

RoleDataKey keyOfBlock(const std::uint32_t (&words)[8]) {
    std::uint8_t block[kDeviceIdentityBlockSize];
    for (int i = 0; i < 8; ++i) {
        // Low byte first whatever the host's byte order, so the derived key is the same
        // everywhere: 0x6c65746e is stored as 6e 74 65 6c.
        byteorder::storeLittle32(block + 4 * i, words[i]);
    }
    RoleDataKey key{};
    deriveDeviceCode(block, key.data());
    return key;
}

const RoleDataKey kKey = keyOfBlock({0x16, 0x6c65746e, 0x49656e69, 0x7ffafbff, 0x000906ea, 0, 0, 0x1234abcd});
const RoleDataKey kOtherKey = keyOfBlock({1, 2, 3, 4, 5, 6, 7, 8});

std::string text(std::size_t length) {
    std::string t;
    for (std::size_t i = 0; i < length; ++i) {
        // Runs from '!' to 'z' and starts over after 90 characters. It never yields a zero byte,
        // at which decoding would stop.
        t += static_cast<char>('!' + i % 90);
    }
    return t;
}

TEST(RoleDataPad, ReproducesTheCRunTimeSequence) {
    // srand(1) and rand() of the 32-bit Windows C run time give 41, 18467, 6334, 26500, 19169, ...
    const RoleDataPad pad = makeRoleDataPad(1);
    // Each pad byte is the low byte of one number of the sequence: 41 is 0x29, 18467 is 0x4823 and
    // gives 23, 6334 is 0x18BE and gives be.
    EXPECT_EQ(toHex(pad.data(), pad.size()), "2923be84e16cd6ae529049f1f1bbe9eb");
    bool ok = false;
    EXPECT_EQ(toHex(makeRoleDataPad(kNow).data(), 16),
              toHex(testref::runReference({"role-pad", std::to_string(kNow)}, ok)));
}

TEST(RoleDataPad, LeavesTheProcessGeneratorAlone) {
    std::srand(7);
    const int expected = std::rand();
    std::srand(7);
    (void)makeRoleDataPad(1);
    // Holds only if makeRoleDataPad() neither reseeded the generator nor drew from it since the
    // srand(7) above.
    EXPECT_EQ(std::rand(), expected);
}

TEST(RoleDataCipher, MatchesFrozenTexts) {
    const RoleDataPad pad = makeRoleDataPad(kNow);
    // Three separately encoded parts, hence the '=' in the middle: 24 characters for the 16-byte
    // pad, 12 for the 8-byte length block, then the text. The 12 bytes here are filled up to 16
    // and take 24 characters.
    EXPECT_EQ(encodeRoleData("{\"gold\":100}", kKey, pad),
              "vf+8ueVttcCTk0M/0XBSDg==sbdyGGyosP4=zCfXRUyO566wNH4scEWEqQ==");
    EXPECT_EQ(encodeRoleData("x", kKey, pad), "vf+8ueVttcCTk0M/0XBSDg==ZF4ZSbGvrN4=+wu7bEM77W4=");
    EXPECT_EQ(decodeRoleData("vf+8ueVttcCTk0M/0XBSDg==sbdyGGyosP4=zCfXRUyO566wNH4scEWEqQ==", kKey),
              "{\"gold\":100}");
}

TEST(RoleDataCipher, AgreesWithTheReferenceOverSeveralPieces) {
    const RoleDataPad pad = makeRoleDataPad(kNow + 3);
    // A piece holds up to 504 bytes, so these lengths give one short piece, one full piece, and
    // three pieces (504 + 504 + 92).
    for (std::size_t length : {5u, 504u, 1100u}) {
        const std::string plain = text(length);
        const std::string encoded = encodeRoleData(plain, kKey, pad);
        bool ok = false;
        EXPECT_EQ(
            testref::runReference(
                {"role-encode", toHex(plain), toHex(kKey.data(), kKey.size()), toHex(pad.data(), 16)}, ok),
            encoded);
        // The encoded text goes out as hex as well, which keeps its '+', '/' and '=' off the
        // command line.
        EXPECT_EQ(testref::runReference({"role-decode", toHex(encoded), toHex(kKey.data(), kKey.size())}, ok),
                  plain);
        EXPECT_TRUE(ok);
    }
}

TEST(RoleDataCipher, EncodedLengthsFollowTheLayout) {
    const RoleDataPad pad = makeRoleDataPad(kNow);
    // The length is 36 characters of pad and length block plus the pieces, each rounded up to 8
    // bytes before Base64. So 9 bytes become 16 and take 24 characters, 60 in total; 505 bytes
    // make a full piece of 672 and a second one of 12, 720 in total.
    const std::pair<std::size_t, std::size_t> cases[] = {{1, 48},    {8, 48},    {9, 60},
                                                         {504, 708}, {505, 720}, {1008, 1380}};
    for (const auto& [length, encodedLength] : cases) {
        const std::string encoded = encodeRoleData(text(length), kKey, pad);
        EXPECT_EQ(encoded.size(), encodedLength) << length;
        EXPECT_EQ(decodeRoleData(encoded, kKey), text(length)) << length;
    }
}

TEST(RoleDataCipher, TheSameSecondGivesTheSameTextOnThisMachine) {
    const std::string first = roleDataEncode("role", kNow);
    EXPECT_EQ(roleDataEncode("role", kNow), first);
    const std::string later = roleDataEncode("role", kNow + 1);
    // One second later the pad differs, and with it the text.
    EXPECT_NE(later, first);
    EXPECT_EQ(roleDataDecode(first), "role");
    EXPECT_EQ(roleDataDecode(later), "role");
}

TEST(RoleDataCipher, RefusesWhatCannotBeRead) {
    const RoleDataPad pad = makeRoleDataPad(kNow);
    const std::string one = encodeRoleData("role data", kKey, pad);
    const std::string many = encodeRoleData(text(1100), kKey, pad);
    // `one` has 60 characters and `many` 1508. The last case keeps the length block and two full
    // pieces, so 1008 bytes are there where 1100 are announced.
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"39 characters", one.substr(0, 39)},
        {"last four characters gone", one.substr(0, one.size() - 4)},
        {"a piece not a multiple of 4", one.substr(0, one.size() - 1)},
        // The length says more than the characters hold: refused rather than padded out with pad bytes.
        {"last piece gone", many.substr(0, 36 + 2 * 672)},
    };
    for (const auto& [name, encoded] : cases) {
        EXPECT_EQ(decodeRoleData(encoded, kKey), "") << name;
    }
    EXPECT_EQ(decodeRoleData(one, kOtherKey), "") << "another device code";
    // Empty text encodes to an empty string, without pad or length block.
    EXPECT_EQ(encodeRoleData("", kKey, pad), "");
}

TEST(RoleDataCipher, RefusesALengthItsCharactersCannotHoldWithoutAllocatingIt) {
    BlockCipher cipher;
    const RoleDataPad pad = makeRoleDataPad(kNow);
    std::string encoded;
    // The text is put together by hand from the parts encodeRoleData() would write, so that the
    // pad is valid and only the length is wrong.
    const std::uint8_t* enciphered = cipher.encrypt(pad.data(), 16, kKey.data(), 42);
    base64Encode(enciphered, 16, encoded);
    // Read low byte first, this is 2147483647, while the 12 characters appended below hold just 9
    // bytes.
    const std::uint8_t hugeLength[8] = {0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0};
    std::string lengthText;
    base64Encode(cipher.encrypt(hugeLength, 8, kKey.data(), 42), 8, lengthText);
    encoded += lengthText + "AAAAAAAAAAAA";
    EXPECT_EQ(decodeRoleData(encoded, kKey), "");
}

TEST(RoleDataCipher, DecodingStopsAtTheFirstZeroByteAndIgnoresExtraCharacters) {
    const RoleDataPad pad = makeRoleDataPad(kNow);
    // The explicit 5 puts the zero byte and "cd" into the input; the decoded text ends before
    // them.
    EXPECT_EQ(decodeRoleData(encodeRoleData(std::string("ab\0cd", 5), kKey, pad), kKey), "ab");
    // Once the length is reached, further pieces are not read.
    EXPECT_EQ(decodeRoleData(encodeRoleData(text(504), kKey, pad) + "AAAA", kKey), text(504));
}

}  // namespace
