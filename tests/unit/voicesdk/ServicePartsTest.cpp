// The service's building blocks that carry formats: AMR files and the login text.
#include <gtest/gtest.h>

#include <string>

#include "platform/voicesdk/AmrFile.h"
#include "platform/voicesdk/LoginText.h"

namespace {

using voicesdk::amr::durationMs;

// A silent file is the six-byte magic followed by one byte per frame. Each frame lasts 20 ms, so
// 50 frames measure 1000 ms.
TEST(AmrFile, SilentFilesMeasureTheirLength) {
    EXPECT_EQ(voicesdk::amr::silentFile(0), "#!AMR\n");
    std::string file = voicesdk::amr::silentFile(50);
    EXPECT_EQ(file.size(), 6u + 50u);
    EXPECT_EQ(static_cast<unsigned char>(file[6]), 0x7C);
    EXPECT_EQ(durationMs(file), 1000u);
}

TEST(AmrFile, MeasuresSpeechFramesAndRefusesDamage) {
    // A frame's type sits in bits 3 to 6 of its first byte, and the type decides the length. Type
    // 7 gives 0x3C and takes 1 + 31 = 32 bytes.
    std::string frame122(32, '\0');
    frame122[0] = static_cast<char>(7 << 3 | 0x04);  // 12.2 kbit/s: 31 bytes of speech
    // Type 8 is comfort noise: the first byte 0x44 and five more. It also lasts 20 ms, so the
    // first row gives 3 * 20 = 60.
    std::string sid(6, '\0');
    sid[0] = static_cast<char>(8 << 3 | 0x04);
    struct Case {
        const char* what;
        std::string bytes;
        std::optional<uint64_t> expected;
    } cases[] = {
        {"speech and comfort noise", "#!AMR\n" + frame122 + sid + frame122, 60},
        {"empty", "", std::nullopt},
        {"wrong magic", "#!AMR-WB\n", std::nullopt},
        {"a frame cut short", "#!AMR\n" + frame122.substr(0, 20), std::nullopt},
        {"a reserved frame type", "#!AMR\n" + std::string(1, static_cast<char>(12 << 3)), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(durationMs(c.bytes), c.expected) << c.what;
    }
}

TEST(LoginText, ReadsFlatObjectsOfStrings) {
    auto members = voicesdk::parseLoginText(
        R"( {"nickname":"a\"b\\c\/\n\t\u0001\u00e9\ud83d\ude00 ü","uid":"42"} )");
    ASSERT_TRUE(members);
    EXPECT_EQ((*members)["nickname"], "a\"b\\c/\n\t\x01\xC3\xA9\xF0\x9F\x98\x80 \xC3\xBC");
    EXPECT_EQ((*members)["uid"], "42");
    // An object without members is a valid result, distinct from a refusal.
    EXPECT_TRUE(voicesdk::parseLoginText("{}"));
}

TEST(LoginText, RefusesAnythingElse) {
    // Half a surrogate pair is refused on either side, as are raw control characters, trailing
    // commas and text after the closing brace.
    const char* texts[] = {
        "", "[]", "{", R"({"uid":42})", R"({"uid":"1",})", R"({"uid":"1"} x)", R"({"uid":"a)",
        "{\"uid\":\"a\x01\"}", R"({"uid":"\x"})", R"({"uid":"\u12"})", R"({"uid":"\ud800"})", R"({"uid":"\udc00"})",
        R"({"uid" "1"})",
    };
    for (const char* text : texts) {
        EXPECT_FALSE(voicesdk::parseLoginText(text)) << text;
    }
}

}  // namespace
