// The voice host fixture (see VoiceHostFixture.h).
#include "tests/integration/voicebridge/VoiceHostFixture.h"

#include <js/CompilationAndEvaluation.h>
#include <js/Conversions.h>
#include <js/SourceText.h>
#include <jsapi.h>
#include <stdlib.h>

#include "Classes/Common/argv/c_SystemArgv.h"
#include "Classes/WinAppDelegate.h"
#include "manual/ScriptingCore.h"
#include "platform/engine/Director.h"
#include "platform/engine/GLView.h"
#include "platform/engine/Log.h"
#include "platform/jsb/Conversions.h"
#include "platform/jsb/PendingException.h"
#include "platform/voicesdk/VoiceServiceControl.h"
#include "tests/support/TempDirectory.h"
#include "voice/YVTool.h"

namespace fs = std::filesystem;

namespace {

// Runs once per script runtime, so a restart begins with empty lists and logs the ready line
// again. Nothing reaches texts until listen() is called. same() fills %d with the plain value and
// %s with the JSON-escaped one without its outer quotes, so a message wrong "token" is expected as
// wrong \"token\".
const char* const kMain = R"JS(
var texts = [];
var failures = [];
var __load_script_failed_callback = function (text) { failures.push(text); };
var node = vavi.IMDispatchMsgNode.getInstance();
function listen() { node.setListener(function (t) { texts.push(t); }, null); }
function take() { var all = texts.join("\n"); texts = []; return all; }
function same(text, pattern, items) {
    var i = 0;
    var expected = pattern.replace(/%[ds]/g, function (item) {
        var v = items[i++];
        return item === "%d" ? String(v) : JSON.stringify(String(v)).slice(1, -1);
    });
    if (text !== expected) return "differs:\n  " + text + "\n  " + expected;
    try { JSON.parse(text); } catch (e) { return "no JSON: " + text; }
    return "ok";
}
cc.log("voice fixture ready");
)JS";

}  // namespace

void VoiceHostTest::SetUp() {
    // mkdtemp writes the final name into this array, so it cannot be a string literal.
    char pattern[] = "/tmp/voice-host-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    ASSERT_EQ(setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1), 0);
    // Kept so that TearDown can leave the folder before deleting it.
    previous_ = fs::current_path();
    fs::current_path(folder_);
    testfs::writeFileMakingFolders(folder_ / "script/jsb_prepare.js", "var prepared = true;");
    testfs::writeFileMakingFolders(folder_ / "script/jsb_boot.js", "var booted = true;");
    testfs::writeFileMakingFolders(folder_ / "main.js", kMain);
    // The sink holds this fixture's pointer, so TearDown has to remove it before the object goes.
    cocos2d::setLogSink([this](const std::string& line) { lines_.push_back(line); });
    voicesdk::control::reset();
    voicesdk::control::useTestClock(true);
    const char* texts[] = {"winWidth=320,winHeight=240"};
    c_SystemArgv::getInstance()->setArgv(1, texts);
    cocos2d::Director::getInstance()->setOpenGLView(
        cocos2d::HeadlessGLView::create("voice", cocos2d::Size(320, 240)));
}

// The sink is removed only after the application is deleted, so lines logged during shutdown still
// have a place to go.
void VoiceHostTest::TearDown() {
    YVSDK::YVTool::releaseAtExit();
    delete app_;
    app_ = nullptr;
    cocos2d::setLogSink(nullptr);
    voicesdk::control::reset();
    fs::current_path(previous_);
    fs::remove_all(folder_);
}

bool VoiceHostTest::launch() {
    app_ = new WinAppDelegate();
    app_->setupGLContextAttrs();
    if (!app_->onLaunchFinished()) {
        return false;
    }
    frames(1);
    // The ready line is the last statement of main.js, so finding it shows that the script ran to
    // its end.
    return !linesWith("voice fixture ready").empty();
}

void VoiceHostTest::frames(int count) {
    for (int i = 0; i < count; ++i) cocos2d::Director::getInstance()->mainLoop(1.0f / 60);
}

// With a step of 20, 50 ms pass as 20, 20 and 10. The step must be above 0, or done would never
// grow. Eight frames follow each step, so at one answer per frame a step should not bring more
// than eight.
void VoiceHostTest::advance(unsigned milliseconds, unsigned step) {
    // Each step's answers are delivered before the clock moves on, one per frame.
    for (unsigned done = 0; done < milliseconds;) {
        const unsigned now = std::min(step, milliseconds - done);
        EXPECT_TRUE(voicesdk::control::advanceClock(now));
        frames(8);
        done += now;
    }
    // Picks up answers that were still under way when the clock stopped moving.
    EXPECT_TRUE(voicesdk::control::waitIdle());
    frames(8);
}

// Code runs in the global scope, so a var set in one call is there in the next. Failures come back
// as text ("no context", "throws: ...", "unreadable") and show up in the caller's comparison.
std::string VoiceHostTest::eval(const std::string& code) {
    ScriptingCore* host = getScriptHost();
    JSContext* cx = host->getGlobalContext();
    if (!cx) return "no context";
    JSAutoRealm realm(cx, host->getGlobalObject());
    JS::CompileOptions options(cx);
    options.setFileAndLine("voice-test.js", 1);
    JS::SourceText<mozilla::Utf8Unit> source;
    JS::RootedValue result(cx);
    // Borrowed means the engine reads the caller's buffer without owning it; code stays alive for
    // the whole call.
    if (!source.init(cx, code.data(), code.size(), JS::SourceOwnership::Borrowed) ||
        !JS::Evaluate(cx, options, source, &result)) {
        // Clearing matters as much as logging: a pending exception left on the context would
        // disturb the next call.
        jsb::logAndClearPendingException(cx);
        return "throws: " + (lines_.empty() ? std::string() : lines_.back());
    }
    std::string text;
    // The conversion can itself fail, for example on a symbol, and then gives null; undefined
    // stands in so that the check below can report it.
    JS::RootedString string(cx, JS::ToString(cx, result));
    JS::RootedValue value(cx, string ? JS::StringValue(string) : JS::UndefinedValue());
    if (!string || !jsb::jsval_to_std_string(cx, value, &text)) return "unreadable";
    return text;
}

// Lines pile up over the whole test, restarts included, so a count of 2 for the ready line means
// main.js ran twice.
std::vector<std::string> VoiceHostTest::linesWith(const std::string& part) const {
    std::vector<std::string> found;
    for (const std::string& line : lines_) {
        if (line.find(part) != std::string::npos) found.push_back(line);
    }
    return found;
}
