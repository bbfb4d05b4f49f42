// The lossy UTF-8 conversion: valid text arrives unchanged (non-BMP and embedded NULs included), each
// byte of a malformed sequence arrives as U+FFFD with the rest of the text kept, and the result is never
// null for text that can be allocated.
#include <string>

#include "platform/jsb/Conversions.h"
#include "tests/unit/jsb/JsTestSupport.h"

namespace {

struct LossyCase {
    std::string bytes;
    std::string expected;  // the script string read back as UTF-8
};

class LossyStringTest : public JsTest, public ::testing::WithParamInterface<LossyCase> {};

TEST_P(LossyStringTest, GivesAStringWithReplacements) {
    const LossyCase& row = GetParam();
    JS::RootedValue value(cx(), jsb::std_string_to_jsval_lossy(cx(), row.bytes));
    ASSERT_TRUE(value.isString());
    EXPECT_FALSE(JS_IsExceptionPending(cx()));
    std::string back;
    ASSERT_TRUE(jsb::jsval_to_std_string(cx(), value, &back));
    EXPECT_EQ(back, row.expected);
}

const std::string kReplacement = "\xEF\xBF\xBD";

INSTANTIATE_TEST_SUITE_P(
    Bytes, LossyStringTest,
    ::testing::Values(LossyCase{"", ""}, LossyCase{"plain", "plain"},
                      LossyCase{"/home/\xE5\xA3\xB0/\xF0\x9F\x8E\xB2", "/home/\xE5\xA3\xB0/\xF0\x9F\x8E\xB2"},
                      LossyCase{std::string("a\0b", 3), std::string("a\0b", 3)},
                      LossyCase{"/data/\xFF/x", "/data/" + kReplacement + "/x"},
                      LossyCase{"/data/\xB6\xC0\xE5.amr",
                                "/data/" + kReplacement + kReplacement + kReplacement + ".amr"},
                      LossyCase{"end\xE5\xA3", "end" + kReplacement + kReplacement},
                      LossyCase{"\xC0\xAF", kReplacement + kReplacement},
                      LossyCase{"\xED\xA0\x80z", kReplacement + kReplacement + kReplacement + "z"}));

TEST_F(LossyStringTest, ValidTextMatchesTheStrictConversion) {
    const std::string text = "{\"name\":\"YVSDK_DOWNLOAD\",\"msg\":\"\xE4\xB8\xAD\"}";
    JS::RootedValue strict(cx(), jsb::std_string_to_jsval(cx(), text));
    JS::RootedValue lossy(cx(), jsb::std_string_to_jsval_lossy(cx(), text));
    int32_t order = 1;
    ASSERT_TRUE(JS_CompareStrings(cx(), strict.toString(), lossy.toString(), &order));
    EXPECT_EQ(order, 0);
}

}  // namespace
