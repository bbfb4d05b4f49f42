// Error forwarding: one notice per report, in order, delivered from the frame loop after the failing call.
#include "ScriptHostFixture.h"

namespace {

// Starts a host and defines the script callback that collects notices in a global array. The array
// lives in the script context, so a test that replaces the context has to define both again.
class ErrorForwardingTest : public ScriptHostTest {
  protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        startHost();
        ASSERT_EQ(
            eval("var notices = []; function __load_script_failed_callback(text) { notices.push(text); } 0"),
            "0");
    }
    // As JSON, so the line break that ends a notice shows as \n in the expected texts and a null
    // stays distinguishable from a string.
    std::string notices() { return eval("JSON.stringify(notices)"); }
};

TEST_F(ErrorForwardingTest, TwoErrorsInOneFrameReachTheCallbackInOrderAfterTheFailingCalls) {
    writeFile("first.js", "\nthrow new Error('first');");
    writeFile("second.js", "\n\nundefinedFunction();");
    EXPECT_FALSE(host->loadAndRunScript("first.js"));
    EXPECT_FALSE(host->loadAndRunScript("second.js"));
    EXPECT_EQ(notices(), "[]");  // never inside the failing call
    runFrames();
    EXPECT_EQ(notices(), "[\"" + path("first.js") + ":2:Error: first\\n\",\"" + path("second.js") +
                             ":3:ReferenceError: undefinedFunction is not defined\\n\"]");
    // Further frames must not deliver the same notices again.
    runFrames(3);
    EXPECT_EQ(eval("notices.length"), "2");
}

// The function claims to be asm.js but does not qualify, which yields a warning while the script
// still runs, hence the true result. Just the start of the text is compared, since the rest is the
// script engine's wording.
TEST_F(ErrorForwardingTest, WarningsAreForwardedLikeErrors) {
    writeFile("asm.js", "function f() { 'use asm'; return 1; }\n0;");
    EXPECT_TRUE(host->loadAndRunScript("asm.js"));
    runFrames();
    EXPECT_EQ(eval("notices.length"), "1");
    EXPECT_EQ(eval("notices[0].indexOf('" + path("asm.js") + ":1:asm.js type error') === 0"), "true")
        << notices();
}

TEST_F(ErrorForwardingTest, SyntaxErrorsAndMissingFilesAreReported) {
    writeFile("syntax.js", "var = ;");
    EXPECT_FALSE(host->loadAndRunScript("syntax.js"));
    EXPECT_FALSE(host->loadAndRunScript("missing.js"));
    runFrames();
    EXPECT_EQ(notices(), "[\"" + path("syntax.js") + ":1:SyntaxError: missing variable name\\n\",\"" +
                             "<no filename=\\\"filename\\\">:0:Error: can't open missing.js: No such file or "
                             "directory\\n\"]");
}

// Covers a global that exists with the value undefined and one that was deleted. The array from
// SetUp stays empty in both cases.
TEST_F(ErrorForwardingTest, NoCallbackOrAnUndefinedOneCallsNothing) {
    writeFile("throws.js", "throw 1;");
    ASSERT_EQ(eval("__load_script_failed_callback = undefined; 0"), "0");
    EXPECT_FALSE(host->loadAndRunScript("throws.js"));
    runFrames();
    ASSERT_EQ(eval("delete __load_script_failed_callback; 0"), "0");
    EXPECT_FALSE(host->loadAndRunScript("throws.js"));
    runFrames();
    EXPECT_EQ(notices(), "[]");
}

// Reporting the callback's own error would call it again and could go on frame after frame. Five
// frames give such a loop time to show, and the counter must stay at 1.
TEST_F(ErrorForwardingTest, CallbackThatThrowsIsNotReportedAgain) {
    ASSERT_EQ(eval("var calls = 0; __load_script_failed_callback = function () { ++calls; throw new "
                   "Error('x'); }; 0"),
              "0");
    writeFile("throws.js", "throw 1;");
    EXPECT_FALSE(host->loadAndRunScript("throws.js"));
    runFrames(5);
    EXPECT_EQ(eval("calls"), "1");
}

// The byte FF cannot occur in UTF-8, so the text has no valid conversion. The callback is still
// called once, with null in place of the text.
TEST_F(ErrorForwardingTest, TextThatIsNotUtf8ArrivesAsNull) {
    // A warning names its file byte for byte (an error's file name goes through a script string).
    writeFile("bad\xFF.js", "function f() { 'use asm'; return 1; }");
    EXPECT_TRUE(host->loadAndRunScript("bad\xFF.js"));
    runFrames();
    EXPECT_EQ(notices(), "[null]");
}

// The context goes away while a notice is still waiting for its frame. The new context defines the
// same callback, so a notice that survived would show up in its array.
TEST_F(ErrorForwardingTest, NoticesOfATornDownContextAreDropped) {
    writeFile("throws.js", "throw 1;");
    EXPECT_FALSE(host->loadAndRunScript("throws.js"));
    host->shutdownScriptContext();
    EXPECT_EQ(host->getGlobalContext(), nullptr);
    // The hooks are registered again before the restart, as the new context needs its globals too.
    host->initRegistrationHooks();
    startHost();
    ASSERT_EQ(eval("var notices = []; function __load_script_failed_callback(t) { notices.push(t); } 0"),
              "0");
    runFrames();
    EXPECT_EQ(notices(), "[]");
}

TEST_F(ErrorForwardingTest, HostWithoutAContextDoesNothing) {
    host->shutdownScriptContext();
    // The file exists, so the failure below comes from the absent context and not from a missing
    // script.
    writeFile("a.js", "1");
    EXPECT_FALSE(host->loadAndRunScript("a.js"));
    EXPECT_EQ(host->compileScript("a.js", nullptr), nullptr);
    runFrames();
    host->shutdownScriptContext();  // a second teardown does nothing
}

}  // namespace
