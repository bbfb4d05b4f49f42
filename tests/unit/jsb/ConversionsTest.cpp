// The value conversions, through natives that a script calls: strings as UTF-8 (non-ASCII and non-BMP
// text, embedded NULs, lone surrogates), null and undefined as "", integers that reject NaN, 64-bit
// counters as decimal strings, and UTF-8 bytes to script strings (malformed input gives null).
#include <js/PropertyAndElement.h>

#include <cstdint>
#include <string>

#include "platform/jsb/Conversions.h"
#include "tests/unit/jsb/JsTestSupport.h"

namespace {

// A rejected value (no exception pending) gives the string "rejected"; a thrown one propagates.
bool rejected(JSContext* cx, JS::CallArgs& args) {
    // A pending exception means that the conversion ran script code which threw; returning false
    // passes it on. A converter that merely refuses a value leaves nothing pending, and the call
    // then succeeds with the marker text. So int32(NaN) gives "rejected", while a throwing valueOf
    // gives "throws: Error: no number".
    if (JS_IsExceptionPending(cx)) {
        return false;
    }
    args.rval().setString(JS_NewStringCopyZ(cx, "rejected"));
    return true;
}

// Goes to UTF-8 and back, so a Text row tests both directions at once. A call without arguments
// converts undefined, because args.get(0) supplies it.
bool convText(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    std::string text;
    if (!jsb::jsval_to_std_string(cx, args.get(0), &text)) {
        return rejected(cx, args);
    }
    args.rval().set(jsb::std_string_to_jsval(cx, text));
    return true;
}

// The converter is a template argument because a native is a plain function pointer with no place
// for extra data; each instantiation is a native of its own. The types used here, up to 32-bit
// integers and double, fit in a double without loss.
template <class T, bool (*convert)(JSContext*, JS::HandleValue, T*)>
bool convNumber(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    T number{};
    if (!convert(cx, args.get(0), &number)) {
        return rejected(cx, args);
    }
    args.rval().setNumber(static_cast<double>(number));
    return true;
}

// Kept apart from convNumber because a double cannot hold each 64-bit integer. The result reaches
// the script as a decimal string.
bool convInt64(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    int64_t number = 0;
    if (!jsb::jsval_to_int64(cx, args.get(0), &number)) {
        return rejected(cx, args);
    }
    return jsb::int64_to_jsval(cx, number, args.rval());
}

// Takes no argument, since a script number cannot express this value: as a double it would round
// up to 18446744073709551616.
bool convUint64Max(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    return jsb::uint64_to_jsval(cx, UINT64_MAX, args.rval());
}

class ConversionTest : public JsTest {
  protected:
    void SetUp() override {
        JsTest::SetUp();
        // The extra parentheses around convNumber<...> keep the comma between its template
        // arguments from splitting the macro's argument.
        static const JSFunctionSpec functions[] = {
            JS_FN("text", convText, 1, 0),
            JS_FN("int32", (convNumber<int32_t, jsb::jsval_to_int32>), 1, 0),
            JS_FN("int32OrMin", (convNumber<int32_t, jsb::jsval_to_int32_out_of_range_min>), 1, 0),
            JS_FN("uint32", (convNumber<uint32_t, jsb::jsval_to_uint32>), 1, 0),
            JS_FN("uint16", (convNumber<uint16_t, jsb::jsval_to_uint16>), 1, 0),
            JS_FN("number", (convNumber<double, jsb::jsval_to_number>), 1, 0),
            JS_FN("int64", convInt64, 1, 0),
            JS_FN("uint64Max", convUint64Max, 0, 0),
            JS_FS_END,
        };
        JS::RootedObject conv(cx(), JS_NewPlainObject(cx()));
        // The operands run in order, so a failed allocation stops before the null object is used.
        ASSERT_TRUE(conv && JS_DefineFunctions(cx(), conv, functions) &&
                    JS_DefineProperty(cx(), global(), "conv", conv, 0));
    }
};

using ConversionTable = ScriptTable<ConversionTest>;

TEST_P(ConversionTable, GivesExpectedValue) { expectRow(); }

// Objects, arrays, symbols and BigInts are refused rather than turned into text, while null and
// undefined give "". The length of 3 shows that text is not cut at an embedded NUL. A surrogate
// pair survives as one character, 128512 being U+1F600, but a lone surrogate has no UTF-8 form and
// becomes U+FFFD, the bytes EF BF BD.
INSTANTIATE_TEST_SUITE_P(
    Text, ConversionTable,
    ::testing::Values(
        ScriptCase{"conv.text('abc')", "abc"}, ScriptCase{"conv.text(1.5)", "1.5"},
        ScriptCase{"conv.text(-0)", "0"}, ScriptCase{"conv.text(1e21)", "1e+21"},
        ScriptCase{"conv.text(true)", "true"}, ScriptCase{"conv.text(null)", ""},
        ScriptCase{"conv.text(undefined)", ""}, ScriptCase{"conv.text()", ""},
        ScriptCase{"conv.text({})", "rejected"}, ScriptCase{"conv.text(['a'])", "rejected"},
        ScriptCase{"conv.text(Symbol('s'))", "rejected"}, ScriptCase{"conv.text(10n)", "rejected"},
        ScriptCase{"conv.text('a\\u0000b').length", "3"},
        ScriptCase{"conv.text('\\u00e9\\u4e2d\\ud83d\\ude00') === '\\u00e9\\u4e2d\\ud83d\\ude00'", "true"},
        ScriptCase{"conv.text('\\ud83d\\ude00').codePointAt(0)", "128512"},
        ScriptCase{"conv.text('x\\ud800y')", "x\xEF\xBF\xBDy"}));

// Fractions are cut toward zero, and too large values wrap: 4294967297 is 2^32 + 1 and gives 1 as
// int32, 65537 is 2^16 + 1 and gives 1 as uint16, and -1 gives the largest unsigned value. Strings
// are read as numbers, so 'abc' becomes NaN and is refused just like undefined, whereas null
// counts as 0. The 64-bit rows compare digits, as those results are strings.
INSTANTIATE_TEST_SUITE_P(
    Numbers, ConversionTable,
    ::testing::Values(
        ScriptCase{"conv.int32(NaN)", "rejected"}, ScriptCase{"conv.int32(undefined)", "rejected"},
        ScriptCase{"conv.int32('abc')", "rejected"}, ScriptCase{"conv.int32('12')", "12"},
        ScriptCase{"conv.int32(-3.7)", "-3"}, ScriptCase{"conv.int32(null)", "0"},
        ScriptCase{"conv.int32(true)", "1"}, ScriptCase{"conv.int32(4294967297)", "1"},
        ScriptCase{"conv.int32({ valueOf() { throw new Error('no number'); } })", "throws: Error: no number"},
        ScriptCase{"conv.uint32(-1)", "4294967295"}, ScriptCase{"conv.uint32(NaN)", "rejected"},
        ScriptCase{"conv.uint16(65537)", "1"}, ScriptCase{"conv.uint16(-1)", "65535"},
        ScriptCase{"conv.uint16('x')", "rejected"}, ScriptCase{"conv.number('0.25')", "0.25"},
        ScriptCase{"conv.number(undefined)", "rejected"},
        ScriptCase{"conv.int64(2 ** 53)", "9007199254740992"}, ScriptCase{"conv.int64(-5.9)", "-5"},
        ScriptCase{"conv.int64(NaN)", "rejected"}, ScriptCase{"typeof conv.int64(1)", "string"},
        ScriptCase{"conv.uint64Max()", "18446744073709551615"}));

// Truncation toward zero; outside the signed 32-bit range, on either side, -2^31.
INSTANTIATE_TEST_SUITE_P(
    OutOfRangeMin, ConversionTable,
    ::testing::Values(ScriptCase{"conv.int32OrMin(2147483647.9)", "2147483647"},
                      ScriptCase{"conv.int32OrMin(-2147483648.9)", "-2147483648"},
                      ScriptCase{"conv.int32OrMin(2147483648)", "-2147483648"},
                      ScriptCase{"conv.int32OrMin(-2147483649)", "-2147483648"},
                      ScriptCase{"conv.int32OrMin(4294967301)", "-2147483648"},
                      ScriptCase{"conv.int32OrMin(Infinity)", "-2147483648"},
                      ScriptCase{"conv.int32OrMin(-0.9)", "0"}, ScriptCase{"conv.int32OrMin(null)", "0"},
                      ScriptCase{"conv.int32OrMin(undefined)", "rejected"},
                      ScriptCase{"conv.int32OrMin('7.5')", "7"}));

TEST_F(ConversionTest, MalformedUtf8GivesNullWithNothingPending) {
    // In turn: a byte that UTF-8 does not use, a sequence cut short after valid text, an encoded
    // surrogate, an overlong form, and a code point above U+10FFFF. The second shows that valid
    // leading text is not returned on its own.
    for (const char* bytes : {"\xff", "abc\xc3", "\xed\xa0\x80", "\xc0\xaf", "\xf4\x90\x80\x80"}) {
        JS::RootedValue value(cx(), jsb::std_string_to_jsval(cx(), bytes));
        EXPECT_TRUE(value.isNull()) << "bytes of length " << std::string(bytes).size();
        EXPECT_FALSE(JS_IsExceptionPending(cx()));
    }
}

TEST_F(ConversionTest, Utf8ReachesScriptsAsTheSameCharacters) {
    JS::RootedValue value(cx(), jsb::std_string_to_jsval(cx(), "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"));
    ASSERT_TRUE(JS_SetProperty(cx(), global(), "made", value));
    // The comparison runs inside the script against escapes, so only the conversion into the
    // engine is tested and not the one eval() uses for its result.
    EXPECT_EQ(eval("made === '\\u00e9\\u4e2d\\ud83d\\ude00'"), "true");
    JS::RootedValue empty(cx(), jsb::std_string_to_jsval(cx(), ""));
    // Empty input must give an empty string; null is kept for malformed bytes.
    ASSERT_TRUE(empty.isString());
    EXPECT_EQ(JS_GetStringLength(empty.toString()), 0u);
}

}  // namespace
