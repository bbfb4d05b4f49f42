// The host's globals: what each gives, its argument checks, and how each is defined.
#include "ScriptHostFixture.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"

namespace {

// The host is already running when a test body begins; a test that needs files in place before the
// start has to make a new host.
class GlobalsTest : public ScriptHostTest {
  protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        startHost();
    }
};

// A script and the text its result must have. An exception shows as "error: " followed by its
// text, so failures and values share one table.
struct EvalCase {
    const char* code;
    const char* expected;
};

class GlobalsEvalTest : public GlobalsTest, public ::testing::WithParamInterface<EvalCase> {};

TEST_P(GlobalsEvalTest, Gives) { EXPECT_EQ(eval(GetParam().code), GetParam().expected) << GetParam().code; }

// The argument checks differ between functions: executeScript without arguments gives undefined,
// whereas the others listed without their argument throw. The texts are compared whole, including
// the JSB_ names in some of them. The last row shows that a script can catch such an error.
INSTANTIATE_TEST_SUITE_P(
    Calls, GlobalsEvalTest,
    ::testing::Values(
        EvalCase{"__getOS()", "Windows"},
        EvalCase{"__getOS(1)", "error: Error: Invalid number of arguments in __getOS"},
        EvalCase{"__getPlatform()", "1"},  // no application: the Linux value
        EvalCase{"__getPlatform(0)", "error: Error: Invalid number of arguments in __getPlatform"},
        EvalCase{"__getVersion(0)", "error: Error: Invalid number of arguments in __getVersion"},
        EvalCase{"typeof executeScript()", "undefined"},
        EvalCase{"executeScript('x.js', 'debug')", "error: Error: Invalid global object: debug"},
        EvalCase{"__isObjectValid({})", "false"}, EvalCase{"__isObjectValid(7)", "false"},
        EvalCase{"__isObjectValid(makeLinked())", "true"},
        EvalCase{"__isObjectValid()", "error: Error: Invalid number of arguments: 0. Expecting: 1"},
        EvalCase{"__cleanScript()", "error: Error: Invalid number of arguments in JSB_cleanScript"},
        EvalCase{"__cleanScript(5)", "error: Error: Error js file in clean script"},
        EvalCase{"__cleanByModule('a', 'b')",
                 "error: Error: Invalid number of arguments in JSB_cleanByModule"},
        EvalCase{"__cleanByModule(5)", "error: Error: Error js file in clean script"},
        EvalCase{"__cleanAllScript(1)", "error: Error: wrong number of arguments: 1, was expecting 0"},
        EvalCase{"__restartVM(1)", "error: Error: wrong number of arguments: 1, was expecting 0"},
        EvalCase{"typeof __jsc__.dumpRoot()", "undefined"}, EvalCase{"typeof cc", "object"},
        EvalCase{"try { __cleanByModule(5) } catch (e) { 'caught' }", "caught"}));

// The owner is pasted into the script as an expression, so "this" gives the global object and
// "__jsc__" the object of that name. The length is the argument count the function declares, not
// one it enforces.
struct DefinitionCase {
    const char* owner;
    const char* name;
    int length;
    bool enumerable;
    bool writable;
};

class GlobalsDefinitionTest : public GlobalsTest, public ::testing::WithParamInterface<DefinitionCase> {};

// Joins the attributes into one text to compare them at once: require gives
// "function,1,false,true,false". The last field is fixed because none of these functions may be
// configurable, so scripts cannot delete or redefine them freely.
TEST_P(GlobalsDefinitionTest, HasItsArgumentCountAndAttributes) {
    const DefinitionCase& c = GetParam();
    const std::string descriptor =
        std::string("(function(){ var d = Object.getOwnPropertyDescriptor(") + c.owner + ", '" + c.name +
        "'); return [typeof d.value, d.value.length, d.enumerable, d.writable, d.configurable].join(); })()";
    const std::string expected = std::string("function,") + std::to_string(c.length) + "," +
                                 (c.enumerable ? "true" : "false") + "," + (c.writable ? "true" : "false") +
                                 ",false";
    EXPECT_EQ(eval(descriptor), expected) << c.owner << "." << c.name;
}

// Of these, require and log alone can be overwritten by a script. The members of __jsc__ and
// __restartVM are the enumerable ones.
INSTANTIATE_TEST_SUITE_P(Table, GlobalsDefinitionTest,
                         ::testing::Values(DefinitionCase{"this", "require", 1, false, true},
                                           DefinitionCase{"this", "log", 0, false, true},
                                           DefinitionCase{"this", "executeScript", 1, false, false},
                                           DefinitionCase{"this", "forceGC", 0, false, false},
                                           DefinitionCase{"this", "__getPlatform", 0, false, false},
                                           DefinitionCase{"this", "__getOS", 0, false, false},
                                           DefinitionCase{"this", "__getVersion", 0, false, false},
                                           DefinitionCase{"this", "__restartVM", 0, true, false},
                                           DefinitionCase{"this", "__cleanScript", 1, false, false},
                                           DefinitionCase{"this", "__isObjectValid", 1, false, false},
                                           DefinitionCase{"this", "close", 0, false, false},
                                           DefinitionCase{"this", "__cleanAllScript", 0, false, false},
                                           DefinitionCase{"this", "__cleanByModule", 1, false, false},
                                           DefinitionCase{"__jsc__", "garbageCollect", 0, true, false},
                                           DefinitionCase{"__jsc__", "dumpRoot", 0, true, false},
                                           DefinitionCase{"__jsc__", "executeScript", 1, true, false}));

// Compared with the engine's own function and not with a literal, so a new version needs no change
// here.
TEST_F(GlobalsTest, VersionIsTheEngineText) { EXPECT_EQ(eval("__getVersion()"), cocos2d::cocos2dVersion()); }

// The percent signs must arrive unchanged, which shows that the text is not used as a format, and
// the second argument is ignored. The sink proves that nothing goes to the engine's log.
TEST_F(GlobalsTest, LogWritesTheFirstArgumentIntoTheHostBufferOnly) {
    std::vector<std::string> printed;
    cocos2d::setLogSink([&printed](const std::string& line) { printed.push_back(line); });
    EXPECT_EQ(eval("log('100% sure, %s %n', 'ignored')"), "undefined");
    // The sink refers to a local vector, so it is removed before that goes out of scope.
    cocos2d::setLogSink({});
    // Read before the log call without arguments further down, which might change the buffer.
    EXPECT_STREQ(host->logBuffer().text(), "100% sure, %s %n");
    EXPECT_TRUE(printed.empty());
    EXPECT_EQ(eval("log(); 'ok'"), "ok");
}

// The logged name is the native one, JSB_cleanByModule, although the script called
// __cleanByModule.
TEST_F(GlobalsTest, BindingErrorsAreLoggedWithTheFunctionName) {
    std::vector<std::string> printed;
    cocos2d::setLogSink([&printed](const std::string& line) { printed.push_back(line); });
    (void)eval("__cleanByModule(5)");
    cocos2d::setLogSink({});
    // Fatal, since front() on an empty vector is undefined behavior.
    ASSERT_FALSE(printed.empty());
    EXPECT_NE(printed.front().find("Function: JSB_cleanByModule"), std::string::npos) << printed.front();
}

// The completion value is that of the script's last expression, here 6 * 7.
TEST_F(GlobalsTest, ExecuteScriptGivesTheCompletionValueAndFailures) {
    writeFile("value.js", "6 * 7");
    writeFile("throws.js", "throw new TypeError('inside')");
    EXPECT_EQ(eval("executeScript('value.js')"), "42");
    EXPECT_EQ(eval("__jsc__.executeScript('value.js')"), "42");
    // The catch block does not run: an error inside the loaded file stops the calling script too,
    // unlike the argument errors, which can be caught.
    EXPECT_EQ(eval("try { require('throws.js') } catch (e) { 'caught ' + e }"), "error: uncatchable");
    // A missing file stops the calling script (the error has been forwarded already).
    EXPECT_EQ(eval("require('missing.js'); 'not reached'"), "error: uncatchable");
}

TEST_F(GlobalsTest, PreparationScriptRunsBeforeAnyHookAndKeepsItsCc) {
    // The fixture's host has already started, too late for a preparation script, so a new one
    // takes its place and the file is written before startHost.
    delete host;
    host = getScriptHost();
    writeFile("script/jsb_prepare.js",
              "var preparedBeforeGlobals = typeof require; var cc = { fromPrepare: true };");
    startHost();
    // The script stored the type of require while it ran; "undefined" there and "function" now
    // show the order. The cc object it made must be kept and not replaced by the host's own.
    EXPECT_EQ(eval("preparedBeforeGlobals"), "undefined");
    EXPECT_EQ(eval("cc.fromPrepare"), "true");
    EXPECT_EQ(eval("typeof require"), "function");
}

}  // namespace

namespace {

// The length is still 0 when the script ends, since a reaction does not run inside the script that
// queued it, and one frame is enough to run it.
TEST_F(GlobalsTest, PromiseJobsOfAFrameRunBeforeTheNextFrame) {
    // The script engine queues promise reactions; the host runs them once per frame after the updates.
    EXPECT_EQ(eval("var seen = []; Promise.resolve().then(function () { seen.push('job'); }); seen.length"), "0");
    runFrames();
    EXPECT_EQ(eval("seen.join()"), "job");
    EXPECT_EQ(eval("Promise.reject(new Error('nobody listens')); 1"), "1");
    runFrames();  // an unhandled rejection is no reason to stop the frame loop
    // The earlier job must not run a second time, and an answer at all shows that the context
    // still works after the rejection.
    EXPECT_EQ(eval("seen.length"), "1");
}

}  // namespace
