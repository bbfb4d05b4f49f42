// Base64 (RFC 4648 vectors, and the lenient decoder's own rules) and RC4 known answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/Common/crypto/Base64.h"
#include "Classes/Common/crypto/Rc4.h"
#include "tests/unit/crypto/ReferenceRunner.h"

namespace {

// Checks Base64 encoding, the lenient Base64 decoder and RC4 against fixed answers. The two
// helpers turn the buffer-based calls into string results, and the decoder test passes its buffers
// directly so that it can see which bytes were written.
std::string encoded(const std::string& bytes) {
    // The old text must vanish even for empty input, so an encoder that appends would fail.
    std::string out = "stale";
    base64Encode(bytes.data(), bytes.size(), out);
    return out;
}

// Lengths 0 to 6 cover groups with no, one and two '=' signs. The bytes fb ff split into the 6-bit
// values 62, 63 and 60, which brings in '+' and '/'.
TEST(Base64, EncodesTheRfc4648Vectors) {
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xfb\xff", "+/8="},
    };
    for (const auto& [plain, text] : vectors) {
        EXPECT_EQ(encoded(plain), text) << plain;
    }
}

// In "Zm=v" the values 25, 38, 0 and 47 join into the bytes 66 60 2f, which are "f`/". A length
// that is not a multiple of four is refused before anything is written: "Zm9vY" leaves all six '#'
// in place, although its first group is complete.
TEST(Base64, LenientDecoderWritesThreeBytesPerGroupAndCountsForeignCharactersAsZero) {
    struct Case {
        std::string text;
        bool ok;
        std::string bytes;  // what lands in the output area (which starts filled with '#')
    } cases[] = {
        {"Zm9vYmFy", true, "foobar"},
        {"Zg==", true, std::string("f\0\0", 3)},  // '=' writes zero bytes where a strict decoder stops
        {"Zm8=", true, std::string("fo\0", 3)},
        {"====", true, std::string(3, '\0')},
        {"!!!!", true, std::string(3, '\0')},
        {"\x80\xff\xfe\x81", true, std::string(3, '\0')},
        {"Zm=v", true, "f`/"},  // '=' inside a group is a 0, not an end
        {"Zm9", false, "###"},
        {"Zm9vY", false, "######"},
        {"", true, "###"},
    };
    for (const Case& c : cases) {
        // The area is exactly as long as the expected bytes, so the decoder gets no spare room.
        std::string out(c.bytes.size(), '#');
        EXPECT_EQ(base64Decode(c.text.data(), c.text.size(), reinterpret_cast<std::uint8_t*>(out.data()),
                               out.size()),
                  c.ok)
            << c.text;
        EXPECT_EQ(out, c.bytes) << c.text;
    }
    std::uint8_t small[2];
    EXPECT_FALSE(base64Decode("Zm9v", 4, small, sizeof small)) << "an output area too small is refused";
    EXPECT_FALSE(base64Decode(nullptr, 4, small, sizeof small));
}

// The data is taken by value because apply works in place.
std::string rc4(const std::string& key, std::string data) {
    Rc4(key.data(), key.size()).apply(data.data(), data.size());
    return testref::toHex(data);
}

// RC4 XORs the data with its keystream, so zero bytes come out as the keystream itself.
TEST(Rc4, MatchesKnownAnswers) {
    EXPECT_EQ(rc4("Key", "Plaintext"), "bbf316e8d940af0ad3");
    EXPECT_EQ(rc4("Wiki", "pedia"), "1021bf0420");
    EXPECT_EQ(rc4("Secret", "Attack at dawn"), "4543cb48deea40ac797757fb1333");
    // RFC 6229, 40-bit key 0102030405: the keystream's first 16 bytes.
    EXPECT_EQ(rc4(std::string("\x01\x02\x03\x04\x05"), std::string(16, '\0')),
              "b2396305f03dc027ccc3524a0a1118a8");
}

TEST(Rc4, KeystreamContinuesAcrossCalls) {
    Rc4 parts("Secret", 6);
    std::string data = "Attack at dawn";
    // The second call handles the last nine bytes and must go on from keystream byte 5, or they
    // would differ from the one-call result.
    parts.apply(data.data(), 5);
    parts.apply(data.data() + 5, data.size() - 5);
    EXPECT_EQ(testref::toHex(data), rc4("Secret", "Attack at dawn"));
}

}  // namespace
