// The program's host (see HelperHostFixture.h), made by a global test environment: the script engine is
// started once per process and shut down with the host, so there is one delegate for all the suites.
#include "tests/integration/helper/HelperHostFixture.h"

#include <js/CharacterEncoding.h>
#include <js/CompilationAndEvaluation.h>
#include <js/SourceText.h>
#include <jsapi.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "Classes/WinAppDelegate.h"
#include "manual/ScriptingCore.h"
#include "platform/engine/Director.h"
#include "platform/engine/FileUtils.h"
#include "platform/engine/GLView.h"
#include "platform/engine/Log.h"
#include "tests/support/TempDirectory.h"

namespace fs = std::filesystem;

namespace {

// Starts one application host for the whole process and lets the fixture's static functions reach
// it. The environment runs launchHost before the first test and endHost after the last, and both
// share the single Suite with eval, the log sink and the accessors. Between tests only the log
// lines are cleared, so script globals and files left by one test are still there for the next.
struct Suite {
    std::string folder, writable;
    fs::path previous;
    std::unique_ptr<WinAppDelegate> app;
    std::vector<std::string> lines;
};

Suite& suite() {
    static Suite state;
    return state;
}

// The data folder, current folder and empty start scripts are set up before the delegate launches,
// and the last assertion proves that the writable path really fell under this folder. Returns void
// because the ASSERT macros leave by a plain return.
void launchHost() {
    Suite& s = suite();
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // literal.
    char pattern[] = "/tmp/helper-host-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    s.folder = pattern;
    ASSERT_EQ(setenv("XDG_DATA_HOME", (s.folder + "/data").c_str(), 1), 0);
    s.previous = fs::current_path();
    fs::current_path(s.folder);
    testfs::writeFileMakingFolders(s.folder + "/script/jsb_prepare.js", "");
    testfs::writeFileMakingFolders(s.folder + "/script/jsb_boot.js", "");
    testfs::writeFileMakingFolders(s.folder + "/main.js", "");
    cocos2d::setLogSink([](const std::string& line) { suite().lines.push_back(line); });
    cocos2d::Director::getInstance()->setOpenGLView(
        cocos2d::HeadlessGLView::create("test", cocos2d::Size(64, 64)));
    s.app = std::make_unique<WinAppDelegate>();
    ASSERT_TRUE(s.app->onLaunchFinished());
    s.writable = cocos2d::FileUtils::getInstance()->getWritablePath();
    ASSERT_EQ(s.writable.rfind(s.folder + "/data/", 0), 0u) << s.writable;
}

void endHost() {
    Suite& s = suite();
    // The delegate goes first, while the log sink and the game folder still exist for its
    // shutdown; the current folder is left before it is deleted.
    s.app.reset();
    cocos2d::setLogSink(nullptr);
    fs::current_path(s.previous);
    fs::remove_all(s.folder);
}

class HostEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { launchHost(); }
    void TearDown() override { endHost(); }
};

::testing::Environment* const kHostEnvironment = ::testing::AddGlobalTestEnvironment(new HostEnvironment);

}  // namespace

void HelperHostTest::SetUp() { suite().lines.clear(); }

std::string HelperHostTest::eval(const std::string& code) {
    ScriptingCore* host = getScriptHost();
    JSContext* cx = host->getGlobalContext();
    if (cx == nullptr) return "error: no context";
    JSAutoRealm realm(cx, host->getGlobalObject());
    JS::RootedObject global(cx, host->getGlobalObject());
    // The code runs through an indirect eval inside a script-side try, so the result is always a text.
    JS::RootedString source(cx, JS_NewStringCopyUTF8N(cx, JS::UTF8Chars(code.data(), code.size())));
    JS::RootedValue sourceValue(cx, JS::StringValue(source));
    // Because the eval is indirect, code runs in global scope: a var made by one call can be read
    // by the next.
    static const char kRunner[] =
        "(function (code) { try { return String((0, eval)(code)); }"
        " catch (e) { return 'error: ' + (e instanceof Error ? e.message : String(e)); } })";
    JS::CompileOptions options(cx);
    JS::SourceText<mozilla::Utf8Unit> runnerSource;
    JS::RootedValue runner(cx), result(cx);
    // The length leaves out the closing zero byte, and the text may be borrowed because kRunner is
    // static.
    if (!source || !runnerSource.init(cx, kRunner, sizeof kRunner - 1, JS::SourceOwnership::Borrowed) ||
        !JS::Evaluate(cx, options, runnerSource, &runner) ||
        !JS_CallFunctionValue(cx, global, runner, JS::HandleValueArray(sourceValue), &result)) {
        // An exception left pending on the context would disturb the next call.
        JS_ClearPendingException(cx);
        return "error: uncatchable";
    }
    JS::UniqueChars bytes = JS_EncodeStringToUTF8(cx, JS::RootedString(cx, result.toString()));
    return bytes ? bytes.get() : "error: unprintable";
}

void HelperHostTest::frames(int count) {
    for (int i = 0; i < count; ++i) cocos2d::Director::getInstance()->mainLoop(1.0f / 60);
}

const std::vector<std::string>& HelperHostTest::logLines() { return suite().lines; }

const std::string& HelperHostTest::folder() { return suite().folder; }

const std::string& HelperHostTest::writable() { return suite().writable; }
