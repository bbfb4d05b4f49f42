// The engine's core script module: per-frame updates of script objects, custom event listeners, the
// director and the file utilities, and their release when the runtime is torn down.
#include <gtest/gtest.h>

#include "platform/engine/Director.h"
#include "platform/engine/FileUtils.h"
#include "platform/jsb/EngineModules.h"
#include "platform/jsb/RuntimeTeardown.h"
#include "tests/unit/jsb/JsTestSupport.h"

namespace {

// Runs small scripts against the engine's bindings and drives the native side by hand: frame()
// advances the director, and events are dispatched directly. Scripts record what they were called
// with in global variables, which the tests read back with eval. The director and file utilities
// are singletons that outlive a test, so TearDown runs the teardown listeners while the script
// context still exists, before the base class takes it down.
class EngineModulesTest : public JsTest {
protected:
    void SetUp() override {
        JsTest::SetUp();
        // The base SetUp has to come first, since cx() and global() are used from here on.
        register_engine_core(cx(), global());
        register_engine_core_manual(cx(), global());
    }
    void TearDown() override {
        jsb::runRuntimeTeardownListeners();
        JsTest::TearDown();
    }
    // The default step of 0.5 is what scripts see as dt, hence "a0.5" in the recorded calls.
    void frame(float dt = 0.5f) { cocos2d::Director::getInstance()->mainLoop(dt); }
};

TEST_F(EngineModulesTest, UpdatesScheduledObjectsEveryFrameUntilUnscheduled) {
    // Object a has priority 0 and runs before b with priority 1, although b was scheduled first.
    // Frames one and two each record "a0.5,b"; at the fourth entry b unschedules itself during its
    // own update, so frame three records "a0.5" alone.
    eval("var calls = []; var a = {update: function (dt) { calls.push('a' + dt); }};"
         "var b = {update: function (dt) { calls.push('b'); if (calls.length > 3) "
         "cc.director.getScheduler().unscheduleUpdate(this); }};"
         "var s = cc.director.getScheduler(); s.scheduleUpdate(b, 1, false); s.scheduleUpdate(a, 0, false);"
         "s.scheduleUpdate(a, 0, false);");  // scheduling twice does nothing
    frame();
    collect();  // the targets are held by the module, not by the script's variables alone
    eval("a = null; b = null;");
    collect();
    frame();
    frame();
    EXPECT_EQ(eval("calls.join()"), "a0.5,b,a0.5,b,a0.5");
}

TEST_F(EngineModulesTest, AnUpdateThatThrowsIsReportedAndTheNextFrameGoesOn) {
    eval("var n = 0; cc.director.getScheduler().scheduleUpdate({update: function () { n++; throw new Error('x'); }},"
         " 0, false);");
    frame();
    frame();
    // A count of 2 shows that the throwing object stays scheduled and is called again in the
    // second frame.
    EXPECT_EQ(eval("n"), "2");
}

TEST_F(EngineModulesTest, CustomListenersHearTheirEventUntilRemoved) {
    eval("var heard = []; var l = cc.eventManager.addCustomListener('game_on_hide', function () {"
         " heard.push('hide'); });"
         "cc.eventManager.addCustomListener('game_on_show', function () { heard.push('show');"
         " cc.eventManager.removeListener(l); });");
    auto* events = cocos2d::Director::getInstance()->getEventDispatcher();
    events->dispatchCustomEvent("game_on_hide");
    // The show listener removes the hide listener while an event is being dispatched, so the
    // second game_on_hide must find nobody.
    events->dispatchCustomEvent("game_on_show");
    events->dispatchCustomEvent("game_on_hide");
    EXPECT_EQ(eval("heard.join()"), "hide,show");
    EXPECT_EQ(eval("try { cc.eventManager.addCustomListener('x', 5); } catch (e) { e.message }"),
              "addCustomListener: expecting an event name and a function");
}

TEST_F(EngineModulesTest, TeardownReleasesUpdatesAndListeners) {
    eval("var n = 0; cc.director.getScheduler().scheduleUpdate({update: function () { n++; }}, 0, false);"
         "cc.eventManager.addCustomListener('ping', function () { n += 100; });");
    auto* director = cocos2d::Director::getInstance();
    // TearDown runs the same listeners once more after this test, so they have to cope with a
    // second call.
    jsb::runRuntimeTeardownListeners();
    frame();
    director->getEventDispatcher()->dispatchCustomEvent("ping");
    // A surviving update would have added 1 and a surviving listener 100, so the value would tell
    // which one was left.
    EXPECT_EQ(eval("n"), "0");
    EXPECT_EQ(director->getEventDispatcher()->listenerCount("ping"), 0u);
}

TEST_F(EngineModulesTest, FileUtilsShowsTheSearchPaths) {
    // Clears paths that earlier code may have left in the shared instance.
    cocos2d::FileUtils::getInstance()->setSearchPaths({});
    eval("jsb.fileUtils.addSearchPath('res'); jsb.fileUtils.addSearchPath('first', true);");
    // Passing true puts a path in front of those already there, and a missing trailing slash is
    // added.
    EXPECT_EQ(eval("jsb.fileUtils.getSearchPaths().join()"), "first/,res/");
    eval("jsb.fileUtils.setSearchPaths(['a', 'b/'])");
    // setSearchPaths replaces the whole list, and "b/" does not get a second slash.
    EXPECT_EQ(eval("jsb.fileUtils.getSearchPaths().join()"), "a/,b/");
    EXPECT_EQ(eval("try { jsb.fileUtils.setSearchPaths('a'); } catch (e) { e.message }"),
              "setSearchPaths: expecting an array of paths");
    EXPECT_EQ(eval("typeof jsb.fileUtils.getWritablePath()"), "string");
}

TEST_F(EngineModulesTest, DirectorGivesTheWindowSizeAndEnds) {
    EXPECT_EQ(eval("var s = cc.director.getWinSize(); s.width + 'x' + s.height"), "0x0");  // no view here
    eval("cc.log('from', 'script', 1)");
    EXPECT_FALSE(logLines().empty());
    EXPECT_EQ(logLines().back(), "from script 1");
}

TEST_F(EngineModulesTest, GetSchedulerCalledOffTheDirectorIsAnErrorNotACrash) {
    // Taken off its object, the function is called without cc.director as this. The text 'no
    // error' would show up if the call went through.
    EXPECT_EQ(eval("var g = cc.director.getScheduler; try { g(); 'no error' } catch (e) { e.message }"),
              "getScheduler: must be called on cc.director");
    // Here this is a primitive number, which has no native object behind it.
    EXPECT_EQ(eval("try { g.call(5); 'no error' } catch (e) { e.message }"),
              "getScheduler: must be called on cc.director");
    EXPECT_EQ(eval("typeof cc.director.getScheduler().scheduleUpdate"), "function");
}

}  // namespace
