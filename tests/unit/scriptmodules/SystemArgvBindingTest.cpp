// "c_SystemArgv.getArgv()" from a script.
#include <gtest/gtest.h>

#include "Classes/Common/argv/c_SystemArgv.h"
#include "Classes/Common/argv/c_SystemArgvBinding.h"
#include "tests/unit/jsb/JsTestSupport.h"

namespace {

// Exposes the process-wide command-line store to scripts and checks the object they get from
// getArgv(). The store is filled once, then the binding is registered in each test's context.
// Later tests register it a second time, after the script has changed, replaced or booby-trapped
// the global name, and check what remains.
class SystemArgvBindingTest : public JsTest {
protected:
    void SetUp() override {
        JsTest::SetUp();
        // setArgv appends to a singleton that lives across tests, so the flag keeps the text from
        // being added again for each one.
        static bool stored = false;
        if (!stored) {
            // "\xB4\xF3" is a code-page-936 character: not UTF-8.
            const char* texts[] = {"winWidth=800,winHeight=600,name=\xE6\xB2\x90\xE7\xA6\xBE,gbk=\xB4\xF3,k=a\xF0\x9F\x82\xA1"};
            c_SystemArgv::getInstance()->setArgv(1, texts);
            stored = true;
        }
        register_c_SystemArgv(cx(), global());
    }
};

TEST_F(SystemArgvBindingTest, GivesThePairsInKeyOrder) {
    // The value that is not valid UTF-8 arrives as null and leaves the other pairs intact. Keys
    // come in sorted order, not in the order of the command line.
    EXPECT_EQ(eval("JSON.stringify(c_SystemArgv.getArgv())"),
              "{\"gbk\":null,\"k\":\"a\xF0\x9F\x82\xA1\",\"name\":\"\xE6\xB2\x90\xE7\xA6\xBE\","
              "\"winHeight\":\"600\",\"winWidth\":\"800\"}");
    // Arguments passed to getArgv are ignored.
    EXPECT_EQ(eval("Object.keys(c_SystemArgv.getArgv(1, 'x', {})).join()"), "gbk,k,name,winHeight,winWidth");
    EXPECT_EQ(eval("c_SystemArgv.getArgv() !== c_SystemArgv.getArgv()"), "true");  // a new object each call
    // The four UTF-8 bytes become one code point held as two UTF-16 units; slice(1) drops the "a"
    // and keeps both.
    EXPECT_EQ(eval("'\\u{1F0A1}' === c_SystemArgv.getArgv().k.slice(1)"), "true");
}

TEST_F(SystemArgvBindingTest, PropertiesAreEnumerablePermanentAndWritable) {
    EXPECT_EQ(eval("var d = Object.getOwnPropertyDescriptor(c_SystemArgv.getArgv(), 'winWidth');"
                   "[d.enumerable, d.configurable, d.writable].join()"),
              "true,false,true");
    // Unlike the returned pairs, the function itself can be neither listed, replaced nor deleted
    // by a script.
    EXPECT_EQ(eval("var d = Object.getOwnPropertyDescriptor(c_SystemArgv, 'getArgv');"
                   "[d.enumerable, d.configurable, d.writable, c_SystemArgv.getArgv.length].join()"),
              "false,false,false,0");
}

TEST_F(SystemArgvBindingTest, KeepsAnExistingObjectAndReplacesAValueThatIsNotOne) {
    EXPECT_EQ(eval("c_SystemArgv.mine = 1; c_SystemArgv.mine"), "1");
    register_c_SystemArgv(cx(), global());  // a second context run finds the object already there
    // The script's own property survives, so the existing object was kept and not rebuilt.
    EXPECT_EQ(eval("c_SystemArgv.mine"), "1");

    EXPECT_EQ(eval("c_SystemArgv = 42; typeof c_SystemArgv"), "number");
    register_c_SystemArgv(cx(), global());
    EXPECT_EQ(eval("typeof c_SystemArgv.getArgv"), "function");
}

}  // namespace

namespace {

TEST_F(SystemArgvBindingTest, AGetterThatThrowsLeavesNoPendingException) {
    // Registration has to read the global name to see what is there, which runs this getter. The
    // final 0 gives eval a plain result.
    EXPECT_EQ(eval("Object.defineProperty(globalThis, 'c_SystemArgv', {configurable: true,"
                   " get: function () { throw new Error('no'); }}); 0"),
              "0");
    register_c_SystemArgv(cx(), global());
    // An exception left pending could surface in a later, unrelated call on the same context.
    EXPECT_FALSE(JS_IsExceptionPending(cx()));
}

TEST_F(SystemArgvBindingTest, ReplacesAVarDeclaredValueThatIsNotAnObject) {
    // SetUp has already defined the name, so var reuses that property and the statement just
    // assigns 3.
    EXPECT_EQ(eval("var c_SystemArgv = 3; typeof c_SystemArgv"), "number");
    register_c_SystemArgv(cx(), global());
    EXPECT_EQ(eval("typeof c_SystemArgv.getArgv()"), "object");
}

}  // namespace
