// The string token cipher at fixed clocks: frozen tokens, the Python reference in both directions, the
// token's shape, expiry, damage, and the decoding of tokens whose enciphered block ends in zero bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/Common/crypto/Base64.h"
#include "Classes/Common/crypto/TokenCipher.h"
#include "tests/unit/crypto/ReferenceRunner.h"

namespace {

using testref::toHex;

// Exercises the token functions with the clock passed in as an argument, so both the token text
// and its expiry are repeatable. Encoding is compared with frozen tokens and with the Python
// reference, and decoding is tried on intact, expired, damaged and foreign tokens, with an empty
// string as the sign of refusal. encodeToken() and decodeToken() take C strings. The later tests
// also call cryptTokenString(), which takes a direction flag and leaves the standard Base64
// characters in place, to search for tokens with a particular property.
constexpr std::int64_t kNow = 1700000000;

struct FrozenToken {
    std::string text;
    const char* key;
    std::int32_t expiry;
    const char* token;
};

// The three tokens share their first ten characters although text, key and expiry differ, because
// the clock is the same.
const FrozenToken kFrozen[] = {
    {"hello", "secret-key", 0, "6a5bfe6634o9A1DLJShnwcb2TMU2gt0O9Qj04,7ZAwoFvPeAJ9vQ"},
    {"牌局 42", "secret-key", 3600, "6a8nku3117zxy3KTTJpSfvq6slIPw33gdT2L9-znO2sS3IwNR4R817B-L"},
    {"", "k", 0, "6a5bfe6634f6kZ3ZzgnrCaxb2hACW3G2x3nW3625uzpRU"},
};

TEST(TokenCipher, EncodesAndDecodesFrozenTokensAtAFixedClock) {
    for (const FrozenToken& f : kFrozen) {
        EXPECT_EQ(encodeToken(f.text.c_str(), f.key, f.expiry, kNow), f.token) << f.text;
        // Refusal gives an empty string too, so for the empty text it is the encoding check above
        // that carries the weight.
        EXPECT_EQ(decodeToken(f.token, f.key, kNow), f.text) << f.text;
    }
}

TEST(TokenCipher, AgreesWithTheReference) {
    const std::vector<std::pair<std::string, std::int32_t>> cases = {
        {"x", 0}, {"a longer text, with / and +", 60}, {"\xe4\xbd\xa0\xe5\xa5\xbd", 0}};
    for (const auto& [text, expiry] : cases) {
        const std::string token = encodeToken(text.c_str(), "peer key", expiry, kNow + 17);
        bool ok = false;
        // Token and key travel as hex; the space in "peer key" would otherwise split it into two
        // arguments.
        EXPECT_EQ(testref::runReference(
                      {"token-decode", toHex(token), toHex("peer key"), std::to_string(kNow + 17)}, ok),
                  text);
        EXPECT_TRUE(ok);
        const std::string peerToken =
            testref::runReference({"token-encode", toHex(text), toHex("peer key"), std::to_string(expiry),
                                   std::to_string(kNow + 17)},
                                  ok);
        EXPECT_EQ(peerToken, token);
    }
}

TEST(TokenCipher, TokensHaveTheirShape) {
    for (std::size_t n : {0u, 1u, 2u, 3u, 4u, 50u}) {
        const std::string token = encodeToken(std::string(n, 'q').c_str(), "key", 0, kNow);
        // Ten prefix characters, then Base64 without '=' over 26 bytes plus the text, rounded up.
        // For n = 0 that is 10 + 106 / 3 = 45, for n = 3 it is 10 + 118 / 3 = 49.
        EXPECT_EQ(token.size(), 10 + (4 * (26 + n) + 2) / 3) << n;
        for (std::size_t i = 0; i < token.size(); ++i) {
            const char c = token[i];
            // The prefix is lower-case hex. The rest may hold '-' and ',' but not '+', '/' or '='.
            const bool allowed = i < 10
                                     ? (std::isdigit(c) || (c >= 'a' && c <= 'f'))
                                     : (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == ',');
            EXPECT_TRUE(allowed) << "character " << i << " of " << token;
        }
    }
    EXPECT_EQ(encodeToken("", "key", 0, kNow).size(), 45u);
    EXPECT_EQ(encodeToken("abc", "key", 0, kNow).size(), 49u);
}

TEST(TokenCipher, TheSameSecondGivesTheSameTokenAndAnotherSecondAnotherPrefix) {
    const std::string first = encodeToken("text", "key", 0, kNow);
    EXPECT_EQ(encodeToken("text", "key", 0, kNow), first);
    const std::string later = encodeToken("text", "key", 0, kNow + 1);
    EXPECT_NE(later.substr(0, 10), first.substr(0, 10));
    EXPECT_EQ(decodeToken(first.c_str(), "key", kNow + 5), "text");
    EXPECT_EQ(decodeToken(later.c_str(), "key", kNow + 5), "text");
}

TEST(TokenCipher, ExpiryCountsFromTheClockOfEncoding) {
    // A token is accepted while the decoding clock is below encoding time plus expiry: with 3600
    // it passes at 3599 s and fails at 3600 s. Zero means no limit, tried ten years on, and a
    // negative expiry is over in the very second of encoding.
    struct Case {
        std::int32_t expiry;
        std::int64_t decodedAt;
        bool accepted;
    } cases[] = {
        {1, kNow, true},
        {1, kNow + 1, false},
        {3600, kNow + 3599, true},
        {3600, kNow + 3600, false},
        {0, kNow + 10 * 365 * 86400LL, true},
        {-1, kNow, false},
    };
    for (const Case& c : cases) {
        const std::string token = encodeToken("payload", "key", c.expiry, kNow);
        EXPECT_EQ(decodeToken(token.c_str(), "key", c.decodedAt), c.accepted ? "payload" : "")
            << "expiry " << c.expiry << " decoded " << c.decodedAt - kNow << " s later";
    }
}

TEST(TokenCipher, DamagedShortOrForeignTokensDecodeToNothing) {
    const std::string token = encodeToken("secret text", "key", 0, kNow);
    std::string damaged = token;
    // Picks a letter that differs from the present one, so the token really changes. Index 20 lies
    // behind the ten-character prefix.
    damaged[20] = damaged[20] == 'A' ? 'B' : 'A';
    // After the damaged token come a prefix without a body, less than a prefix, nothing at all,
    // and a body cut short.
    const std::string cases[] = {damaged, token.substr(0, 10), token.substr(0, 9), "",
                                 token.substr(0, token.size() - 4)};
    for (const std::string& bad : cases) {
        EXPECT_EQ(decodeToken(bad.c_str(), "key", kNow), "") << bad;
    }
    EXPECT_EQ(decodeToken(token.c_str(), "other key", kNow), "");
    // A null token is accepted as input and treated like an unreadable one.
    EXPECT_EQ(decodeToken(nullptr, "key", kNow), "");
}

TEST(TokenCipher, TextsAreTakenUpToTheirFirstZeroByte) {
    const std::string withZero("ab\0cd", 5);
    // c_str() passes no length, so encodeToken() sees only "ab".
    EXPECT_EQ(decodeToken(encodeToken(withZero.c_str(), "key", 0, kNow).c_str(), "key", kNow), "ab");
}

TEST(TokenCipher, DecodingAcceptsTheStandardBase64Characters) {
    // Find a token whose standard form holds '/' or '+', then decode it unmapped.
    for (int i = 0; i < 64; ++i) {
        const std::string text = "t" + std::to_string(i);
        // The flag `true` encodes and `false` decodes. With the clock fixed, the search meets the
        // same texts and tokens on each run.
        const std::string standard = cryptTokenString(text, "key", true, 0, kNow);
        if (standard.find_first_of("/+") != std::string::npos) {
            EXPECT_EQ(decodeToken(standard.c_str(), "key", kNow), text);
            return;
        }
    }
    // Keeps the test from passing when no token with such a character came up and nothing was
    // decoded.
    FAIL() << "no token with '/' or '+' found";
}

// The enciphered block of such a token ends in a zero byte; a reading that drops trailing zero bytes
// would lose it.
TEST(TokenCipher, TokensWhoseBlockEndsInZeroBytesDecode) {
    int found = 0;
    // Each second has its own keystream, so the last enciphered byte varies with the clock.
    for (int i = 0; i < 4000 && found < 3; ++i) {
        const std::string text = "zero-end";
        const std::string token = cryptTokenString(text, "key", true, 0, kNow + i);
        std::string body = token.substr(10);
        // Counted before the '=' are added, so it is the real byte count: "zero-end" gives 46
        // characters, and 46 * 6 / 8 = 34 bytes.
        const std::size_t bytes = body.size() * 6 / 8;
        // The outer % 4 adds nothing when the length is already a multiple of 4; 46 characters get
        // two '='.
        body.append((4 - body.size() % 4) % 4, '=');
        std::vector<std::uint8_t> decoded(body.size() / 4 * 3);
        ASSERT_TRUE(base64Decode(body.data(), body.size(), decoded.data(), decoded.size()));
        // Looks at the last real byte, index 33 here; the buffer has 36 bytes because it is sized
        // for the padded text. If that byte is spread evenly, 4000 seconds offer about 15 hits.
        if (decoded[bytes - 1] != 0) {
            continue;
        }
        ++found;
        // Decoded with the clock of encoding, by this code and then by the reference.
        EXPECT_EQ(cryptTokenString(token, "key", false, 0, kNow + i), text);
        bool ok = false;
        EXPECT_EQ(
            testref::runReference({"token-decode", toHex(token), toHex("key"), std::to_string(kNow + i)}, ok),
            text);
        EXPECT_TRUE(ok);
    }
    // Fails if the seconds ran out before three such tokens were checked.
    EXPECT_EQ(found, 3);
}

// Trailing characters that decode to zero bytes were dropped by the older reading; such tokens still
// decode to the same text.
TEST(TokenCipher, TokensReadableByTheOlderRuleStillDecode) {
    const std::string token = encodeToken("kept", "key", 0, kNow);
    // The body of this token has 40 characters, so "AAAA" is a whole extra group of three zero
    // bytes, while the single "A" below adds six zero bits, less than a byte.
    EXPECT_EQ(decodeToken((token + "AAAA").c_str(), "key", kNow), "kept");
    EXPECT_EQ(decodeToken((token + "A").c_str(), "key", kNow), "kept");
}

}  // namespace
