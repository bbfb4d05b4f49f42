// Text conversions: UTF-8 passes through, ill-formed input is repaired instead of lost, text outside the
// BMP survives the UTF-16 round trip, and code page 936 goes both ways.
#include <gtest/gtest.h>

#include <string>

#include "Classes/Common/util/TextConversion.h"

namespace {

TEST(TextConversion, SystemCodePageIsUtf8AndRoundTripsBeyondTheBmp) {
    const std::string text = "plain 普通 \xF0\x9F\x82\xA1 card";  // U+1F0A1 needs a surrogate pair
    const std::u16string wide = ansiToWide(text);
    EXPECT_EQ(wide, u"plain 普通 \U0001F0A1 card");
    EXPECT_EQ(wideToAnsiString(wide), text);
    std::string out;
    EXPECT_STREQ(ansiToUtf8(text.c_str(), out), text.c_str());
    EXPECT_STREQ(ansiToUtf8(nullptr, out), "");
    EXPECT_EQ(utf16ToUtf8(utf8ToUtf16(text)), text);
}

TEST(TextConversion, IllFormedInputIsRepairedAndTheRestKept) {
    struct Case {
        std::string utf8;
        std::u16string wide;
    } cases[] = {
        {"ab\xFF"
         "cd",
         u"ab\uFFFDcd"},
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong form
        {"\xED\xA0\x80!", u"\uFFFD\uFFFD\uFFFD!"},          // an encoded surrogate
        {"x\xE4\xBD", u"x\uFFFD"},                          // cut short at the end: one replacement
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8ToUtf16(c.utf8), c.wide);
    }
    EXPECT_EQ(utf16ToUtf8(std::u16string(u"a") + char16_t(0xD800) + u"b"),
              "a\xEF\xBF\xBD"
              "b")
        << "a lone surrogate";
}

TEST(TextConversion, CodePage936BothWays) {
    const std::string gbk = "\xC4\xE3\xBA\xC3 ok";  // 你好 in code page 936
    EXPECT_EQ(gbkToWide(gbk), u"你好 ok");
    EXPECT_EQ(wideToGbk(u"你好 ok"), gbk);
    EXPECT_EQ(gbkToWide("a\xFF"
                        "b"),
              u"a\uFFFDb")
        << "an invalid byte is replaced, the rest kept";
    EXPECT_EQ(wideToGbk(u"a\U0001F0A1b"), "a?b") << "a character outside the code page becomes one '?'";
    EXPECT_EQ(gbkToWide(""), u"");
    EXPECT_EQ(wideToGbk(u""), "");
}

}  // namespace
