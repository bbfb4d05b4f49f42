// ArrayBuffers out of native bytes, and the bytes of the views a script passes (offsets kept, wrong
// values reported with the layer's texts).
#include <js/ArrayBuffer.h>
#include <js/PropertyAndElement.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/jsb/ArrayBuffers.h"
#include "tests/unit/jsb/JsTestSupport.h"

namespace {

// Two native functions are exposed to scripts so that table rows can check the byte conversions in
// both directions. This one turns fixed native bytes into an ArrayBuffer, and its counterpart
// turns a view's bytes into a hex string that a row can compare. When a conversion fails they
// return false, which tells the engine that the call threw, and the row then sees the error text.
bool bufferOfFixedBytes(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    static const uint8_t bytes[] = {1, 2, 3, 250};
    size_t length = args.get(0).isTrue() ? 0 : sizeof(bytes);
    // An argument of true asks for the empty case, which passes a null pointer together with
    // length 0.
    JSObject* buffer = jsb::newArrayBufferCopy(cx, length ? bytes : nullptr, length);
    if (!buffer) {
        return false;
    }
    args.rval().setObject(*buffer);
    return true;
}

// The view's bytes as lower-case hexadecimal.
bool hexOfView(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    std::vector<uint8_t> bytes;
    if (!jsb::copyArrayBufferViewBytes(cx, args.get(0), &bytes)) {
        return false;
    }
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (uint8_t byte : bytes) {
        // The high four bits come first, so 250 is written as "fa".
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    args.rval().setString(JS_NewStringCopyN(cx, hex.data(), hex.size()));
    return true;
}

class ArrayBufferTest : public JsTest {
  protected:
    void SetUp() override {
        // The base setup runs first because the definitions below need its context and global
        // object.
        JsTest::SetUp();
        ASSERT_TRUE(JS_DefineFunction(cx(), global(), "fixedBuffer", bufferOfFixedBytes, 1, 0));
        ASSERT_TRUE(JS_DefineFunction(cx(), global(), "hexOf", hexOfView, 1, 0));
    }
};

using ArrayBufferTable = ScriptTable<ArrayBufferTest>;

TEST_P(ArrayBufferTable, GivesExpectedValue) { expectRow(); }

// Offsets count: subarray(1, 3) of 1, 2, 3, 4 gives "0203", and a DataView starting at 1 skips the
// 9. The Uint16Array row expects "3412" because the low byte comes first in memory, which holds on
// little-endian machines. Numbers and null fail the conversion to an object, while objects that
// are not views, a bare ArrayBuffer included, get the other text.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArrayBufferTable,
    ::testing::Values(
        ScriptCase{"Array.from(new Uint8Array(fixedBuffer())).join()", "1,2,3,250"},
        ScriptCase{
            "var a = fixedBuffer(); var b = fixedBuffer(); new Uint8Array(a)[0] = 9; new Uint8Array(b)[0]",
            "1"},
        ScriptCase{"fixedBuffer(true).byteLength", "0"},
        ScriptCase{"hexOf(new Uint8Array([1, 2, 3, 4]).subarray(1, 3))", "0203"},
        ScriptCase{"hexOf(new DataView(new Uint8Array([9, 8, 7]).buffer, 1))", "0807"},
        ScriptCase{"hexOf(new Uint16Array([0x1234]))", "3412"}, ScriptCase{"hexOf(new Uint8Array(0))", ""},
        ScriptCase{"hexOf(5)", "throws: Error: Error converting value to object"},
        ScriptCase{"hexOf({})", "throws: Error: Not an ArrayBufferView object"},
        ScriptCase{"hexOf(new ArrayBuffer(2))", "throws: Error: Not an ArrayBufferView object"},
        ScriptCase{"try { hexOf(null); } catch (e) { 'caught ' + e.message }",
                   "caught Error converting value to object"}));

TEST_F(ArrayBufferTest, DetachedBufferGivesNoBytes) {
    EXPECT_EQ(eval("var detached = new ArrayBuffer(8); var view = new Uint8Array(detached); 0"), "0");
    // Rooted, because the garbage collector may move or free objects that only a plain C++ pointer
    // refers to.
    JS::RootedValue buffer(cx());
    ASSERT_TRUE(JS_GetProperty(cx(), global(), "detached", &buffer));
    JS::RootedObject bufferObject(cx(), &buffer.toObject());
    ASSERT_TRUE(JS::DetachArrayBuffer(cx(), bufferObject));
    // The view was made before the detach and now has length 0, so the copy succeeds with no bytes
    // and does not throw.
    EXPECT_EQ(eval("hexOf(view)"), "");
}

}  // namespace
