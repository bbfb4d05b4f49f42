// The application delegate's launch and a script-requested restart, on a headless view: every start-up
// script and module runs again in a new context, with the same window and one voice pump node.
#include <gtest/gtest.h>
#include <js/CompilationAndEvaluation.h>
#include <js/SourceText.h>
#include <jsapi.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Classes/Common/argv/c_SystemArgv.h"
#include "Classes/WinAppDelegate.h"
#include "manual/ScriptingCore.h"
#include "platform/engine/Director.h"
#include "platform/engine/FileUtils.h"
#include "platform/engine/GLView.h"
#include "platform/engine/Log.h"
#include "tests/support/TempDirectory.h"
#include "voice/DispatchMsgNode.h"

namespace fs = std::filesystem;

namespace {

// Launches the application delegate on a headless view, lets a script request a restart, and
// compares what the two start-ups did. The temporary folder is the working directory, and its
// scripts report by logging; the log sink gathers those lines in lines_, where linesWith() finds
// them. Frames are run by hand, because the restart takes effect in a frame and not in the call
// that requests it.
class StartupRestartTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/startup-restart-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        // Points the user data directory into the folder, so whatever is written there goes away
        // with it in TearDown.
        ASSERT_EQ(setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1), 0);
        // Saved before the change, so that TearDown can leave the folder before removing it.
        previous_ = fs::current_path();
        fs::current_path(folder_);  // the resource root is the working directory
        // Records whether this script ran before cc and c_SystemArgv existed; the boot script logs
        // the answer.
        testfs::writeFileMakingFolders(
            folder_ / "script/jsb_prepare.js",
            "var __prepared = typeof cc === 'undefined' && typeof c_SystemArgv === 'undefined';");
        testfs::writeFileMakingFolders(folder_ / "script/jsb_boot.js",
                                       "cc.log('boot prepared=' + __prepared + ' argv=' + "
                                       "JSON.stringify(c_SystemArgv.getArgv()));");
        // Logs once, on the counter's second update. The global restarted, which the test sets
        // after the restart, decides between 'first' and 'second'.
        testfs::writeFileMakingFolders(
            folder_ / "main.js",
            "var frames = 0; cc.log('main');"
            "cc.director.getScheduler().scheduleUpdate({update: function () {"
            " frames++; if (frames === 2) cc.log('frame 2 of ' + (typeof restarted === 'undefined' ?"
            " 'first' : 'second')); }}, 0, false);");
        cocos2d::setLogSink([this](const std::string& line) { lines_.push_back(line); });

        const char* texts[] = {"winWidth=640,winHeight=480"};
        c_SystemArgv::getInstance()->setArgv(1, texts);
        view_ = cocos2d::HeadlessGLView::create("test", cocos2d::Size(640, 480));
        cocos2d::Director::getInstance()->setOpenGLView(view_);
    }

    void TearDown() override {
        // The sink captures this, so it is removed before the fixture goes away.
        cocos2d::setLogSink(nullptr);
        fs::current_path(previous_);
        fs::remove_all(folder_);
    }

    void frames(int count) {
        for (int i = 0; i < count; ++i) cocos2d::Director::getInstance()->mainLoop(1.0f / 60);
    }

    void evalOnHost(const char* code) {
        // Context and global are fetched on each call, since a restart replaces both.
        ScriptingCore* host = getScriptHost();
        JSContext* cx = host->getGlobalContext();
        ASSERT_NE(cx, nullptr);
        JSAutoRealm realm(cx, host->getGlobalObject());
        JS::CompileOptions options(cx);
        JS::SourceText<mozilla::Utf8Unit> source;
        ASSERT_TRUE(source.init(cx, code, std::strlen(code), JS::SourceOwnership::Borrowed));
        JS::RootedValue result(cx);
        ASSERT_TRUE(JS::Evaluate(cx, options, source, &result));
    }

    // Plain substring search, in logging order; part must not occur in unrelated lines, or the
    // counts are off.
    std::vector<std::string> linesWith(const std::string& part) const {
        std::vector<std::string> found;
        for (const std::string& line : lines_) {
            if (line.find(part) != std::string::npos) found.push_back(line);
        }
        return found;
    }

    fs::path folder_;
    fs::path previous_;
    cocos2d::HeadlessGLView* view_ = nullptr;
    std::vector<std::string> lines_;
};

TEST_F(StartupRestartTest, RestartRunsEverythingAgainWithOneWindowAndOneNode) {
    WinAppDelegate app;
    app.setupGLContextAttrs();
    ASSERT_TRUE(app.onLaunchFinished());
    EXPECT_EQ(cocos2d::FileUtils::getInstance()->getSearchPaths().front(),
              cocos2d::FileUtils::getInstance()->getWritablePath());
    EXPECT_FLOAT_EQ(cocos2d::Director::getInstance()->getAnimationInterval(), 0.016666668f);
    // Enough for main.js's counter to reach 2 and log its line.
    frames(3);
    ASSERT_EQ(DispatchMsgNode::liveCount(), 1);
    // Kept for comparison after the restart, which must leave the same node in place and not a
    // second one.
    DispatchMsgNode* node = app.dispatchNode();
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->isDispatching());

    evalOnHost("__restartVM()");
    frames(1);  // the restart happens at the start of this frame
    // Set after the restart, because a variable of the old global would be lost, and after only
    // one frame, before the new counter can reach 2 and read it.
    evalOnHost("var restarted = true;");
    frames(3);

    // The single argument "winWidth=640,winHeight=480" arrives as two string values, winHeight
    // first. prepared=true on both boots means the second preparation script also ran on a global
    // without cc.
    const std::string expectedBoot = "boot prepared=true argv={\"winHeight\":\"480\",\"winWidth\":\"640\"}";
    EXPECT_EQ(linesWith("boot prepared"), (std::vector<std::string>{expectedBoot, expectedBoot}));
    EXPECT_EQ(linesWith("main").size(), 2u);
    // The first context's update stopped with its context; only the new one's counts on.
    EXPECT_EQ(linesWith("frame 2 of"), (std::vector<std::string>{"frame 2 of first", "frame 2 of second"}));
    EXPECT_EQ(cocos2d::Director::getInstance()->getOpenGLView(), view_);
    EXPECT_EQ(DispatchMsgNode::liveCount(), 1);
    EXPECT_EQ(app.dispatchNode(), node);
    EXPECT_EQ(cocos2d::FileUtils::getInstance()->getSearchPaths().front(),
              cocos2d::FileUtils::getInstance()->getWritablePath());  // put first again, not twice
    // If the second launch added the writable path again without removing the first entry, this
    // would be 2.
    EXPECT_EQ(cocos2d::FileUtils::getInstance()->getSearchPaths().size(), 1u);
}

}  // namespace
