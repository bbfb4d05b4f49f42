// The RFC 8259 escaping of texts written into JSON strings.
#include <gtest/gtest.h>

#include "tests/unit/voice/JsonReader.h"
#include "voice/JsonText.h"

namespace {

// Checks jsonEscaped against a table of exact outputs, then by reading escaped text back.
TEST(JsonText, EscapesOnlyWhatAJsonStringMust) {
    const struct {
        std::string text;
        std::string escaped;
    } cases[] = {
        {"", ""},
        {"plain text/with slash", "plain text/with slash"},
        {"say \"hi\"", "say \\\"hi\\\""},
        {"C:\\voice\\a.amr", "C:\\\\voice\\\\a.amr"},
        {"\b\f\n\r\t", "\\b\\f\\n\\r\\t"},
        {std::string("\0\x01\x1f", 3), "\\u0000\\u0001\\u001f"},
        {"\x7f", "\x7f"},
        {"名字 ✓ \xF0\x9F\x8E\xB2", "名字 ✓ \xF0\x9F\x8E\xB2"},
        {"a\"\\\x1b" "b", "a\\\"\\\\\\u001bb"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(YVSDK::jsonEscaped(c.text), c.escaped);
    }
}

TEST(JsonText, EveryByteRoundTripsThroughAJsonReader) {
    std::string all;
    // Includes bytes that form no valid UTF-8; they too must come back unchanged.
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    const std::string json = "\"" + YVSDK::jsonEscaped(all) + "\"";
    size_t pos = 0;
    std::string back;
    ASSERT_TRUE(voicetest::readJsonString(json, pos, back)) << json;
    // Ending at the last character shows that no unescaped quote closed the string early.
    EXPECT_EQ(pos, json.size());
    EXPECT_EQ(back, all);
}

}  // namespace
