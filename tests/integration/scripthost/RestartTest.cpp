// Start-up through a small application, the restart road ("__restartVM") and "close", frame by frame.
#include <jsapi.h>

#include "ScriptHostFixture.h"
#include "platform/engine/Application.h"
#include "platform/engine/Director.h"
#include "platform/engine/GLView.h"
#include "platform/engine/ScriptEngineManager.h"
#include "platform/jsb/ObjectLinks.h"

namespace {

// Records that it ran, and whether the preparation script had run before it.
void recordingHook(JSContext* cx, JS::HandleObject global) {
    bool prepared = false;
    (void)JS_HasProperty(cx, global, "prepared", &prepared);
    testnatives::records().push_back(prepared ? "hook after prepare" : "hook before prepare");
}

// Does what the program's launch handler does with the host, with test hooks in place of the modules.
class TestApplication : public cocos2d::Application {
  public:
    bool onLaunchFinished() override {
        cocos2d::Director* director = cocos2d::Director::getInstance();
        if (director->getOpenGLView() == nullptr) {
            director->setOpenGLView(cocos2d::HeadlessGLView::create("test", cocos2d::Size(64, 64)));
        }
        ScriptingCore* host = getScriptHost();
        host->addRegistrationHook(testnatives::registerTestNatives);
        host->addRegistrationHook(recordingHook);
        host->startScriptHost();
        (void)host->loadAndRunScript("script/jsb_boot.js");
        cocos2d::ScriptEngineManager::getInstance()->setScriptEngine(host);
        (void)host->loadAndRunScript("main.js");
        return true;
    }
    void onEnterBackground() override {}
    void onEnterForeground() override {}
};

class RestartTest : public ScriptHostTest {
  protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        hostInManager = true;
        writeFile("script/jsb_prepare.js", "var prepared = true;");
        writeFile("script/jsb_boot.js", "record('boot');");
        writeFile("main.js",
                  "function __load_script_failed_callback(text) { record('notice ' + text); }\n"
                  "record('main');\n"
                  "throw new Error('late');\n");
    }
    std::vector<std::string> launchRecords() const { return {"hook after prepare", "boot", "main"}; }
    TestApplication application;
};

TEST_F(RestartTest, ErrorInMainReachesItsCallbackAtTheFirstFrame) {
    ASSERT_TRUE(application.onLaunchFinished());
    EXPECT_EQ(testnatives::records(), launchRecords());
    runFrames();
    std::vector<std::string> expected = launchRecords();
    expected.push_back("notice " + path("main.js") + ":3:Error: late\n");
    EXPECT_EQ(testnatives::records(), expected);
}

TEST_F(RestartTest, RestartRunsEverythingAgainInANewContextAndDropsTheOldLinks) {
    ASSERT_TRUE(application.onLaunchFinished());
    runFrames();
    EXPECT_EQ(eval("var kept = makeLinked(); __isObjectValid(kept)"), "true");
    EXPECT_NE(jsb::objectForNative(&testnatives::linkedNative), nullptr);
    testnatives::records().clear();

    EXPECT_EQ(eval("typeof __restartVM()"), "undefined");
    EXPECT_TRUE(testnatives::records().empty());  // nothing happens inside the native
    EXPECT_EQ(eval("typeof kept"), "object");

    runFrames();  // the director restarts at the next frame
    EXPECT_EQ(testnatives::records(), launchRecords());
    EXPECT_EQ(jsb::objectForNative(&testnatives::linkedNative), nullptr);
    EXPECT_EQ(jsb::linkCount(), 0u);
    EXPECT_EQ(eval("typeof kept"), "undefined");  // a new global
    EXPECT_EQ(eval("typeof require"), "function");

    runFrames();  // the new main.js's error reaches the new context's callback
    std::vector<std::string> expected = launchRecords();
    expected.push_back("notice " + path("main.js") + ":3:Error: late\n");
    EXPECT_EQ(testnatives::records(), expected);

    // A second restart: each hook still runs once per context.
    testnatives::records().clear();
    EXPECT_EQ(eval("__restartVM()"), "undefined");
    runFrames();
    EXPECT_EQ(testnatives::records(), launchRecords());
}

TEST_F(RestartTest, NoticeQueuedBeforeTheRestartIsDropped) {
    ASSERT_TRUE(application.onLaunchFinished());  // main.js's error is queued
    EXPECT_EQ(eval("__restartVM()"), "undefined");
    testnatives::records().clear();
    runFrames();  // restart; the old context's notice is never delivered
    runFrames();
    std::vector<std::string> expected = launchRecords();
    expected.push_back("notice " + path("main.js") + ":3:Error: late\n");
    EXPECT_EQ(testnatives::records(), expected);
}

TEST_F(RestartTest, CloseTearsTheContextDownAfterTheFrameAndLeavesNothingToRun) {
    ASSERT_TRUE(application.onLaunchFinished());
    runFrames();
    cocos2d::Director::getInstance()->getScheduler()->performFunctionInCocosThread(
        [this] { (void)eval("close()"); });
    runFrames();  // close() inside the frame; the after-draw event tears the context down
    EXPECT_EQ(host->getGlobalContext(), nullptr);
    EXPECT_EQ(host->scriptCache().size(), 0u);
    EXPECT_FALSE(host->loadAndRunScript("main.js"));
    runFrames();
    EXPECT_TRUE(cocos2d::Director::getInstance()->hasEnded());
}

}  // namespace
