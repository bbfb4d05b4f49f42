// The director's frame: the order of its steps, and end, restart and stopAnimation taking effect at the
// next frame rather than inside the caller.
#include <limits>
#include <string>

#include "tests/unit/engine/EngineTestSupport.h"

namespace {

using cocos2d::Director;

// Steps the director by hand, one mainLoop call per frame, and checks what each frame did from a
// shared journal. The update callback, the after-draw listener, the script engine and the Tracked
// object append their tags to one string, so its content is the order of the steps. A restart or
// an end is only a request until the next mainLoop, so checks made before that call expect the old
// state.
class RecordingScriptEngine : public cocos2d::ScriptEngineProtocol {
  public:
    explicit RecordingScriptEngine(std::string& journal) : _journal(journal) {}
    void onRestartEvent() override { _journal += "[restart]"; }

  private:
    std::string& _journal;
};

// Writes its tag on destruction, which shows when the pool drops the last reference.
class Tracked : public cocos2d::Ref {
  public:
    explicit Tracked(std::string& journal) : _journal(journal) {}
    ~Tracked() override { _journal += "[freed]"; }

  private:
    std::string& _journal;
};

class DirectorTest : public enginetest::EngineTest {
  protected:
    void SetUp() override {
        director = Director::getInstance();
        view = cocos2d::HeadlessGLView::create("test", cocos2d::Size(320, 240));
        director->setOpenGLView(view);
        director->getScheduler()->scheduleUpdate(this, 0, false, [this](float) { journal += "[update]"; });
        director->getEventDispatcher()->addCustomEventListener(
            Director::EVENT_AFTER_DRAW, [this](cocos2d::EventCustom*) { journal += "[drawn]"; });
        cocos2d::ScriptEngineManager::getInstance()->setScriptEngine(new RecordingScriptEngine(journal));
    }
    Director* director = nullptr;
    cocos2d::HeadlessGLView* view = nullptr;
    std::string journal;
};

TEST_F(DirectorTest, FrameRunsQueueThenUpdatesThenAfterDrawThenClearsThePool) {
    director->getScheduler()->performFunctionInCocosThread([this] {
        journal += "[queued]";
        // Autoreleased during the frame: alive through the after-draw event, freed when the frame ends.
        (new Tracked(journal))->autorelease();
    });
    director->mainLoop(0.02f);
    EXPECT_EQ(journal, "[queued][update][drawn][freed]");
    EXPECT_EQ(director->getTotalFrames(), 1u);
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.02f);

    director->mainLoop(-1.0f);  // a clock that went backwards gives no negative frame time
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.0f);
}

TEST_F(DirectorTest, RestartHappensAtTheNextFrameAndKeepsTargetsAndListeners) {
    // The fixture's update is registered under this, so &journal serves as a second target.
    // Priority 1 runs after priority 0, which puts [asked] behind [update]. The frame count is 0
    // only in the first frame, so the restart is asked for once.
    director->getScheduler()->scheduleUpdate(&journal, 1, false, [this](float) {
        if (director->getTotalFrames() == 0) {
            director->restart();
            journal += "[asked]";
        }
    });
    director->mainLoop(0);
    EXPECT_EQ(journal, "[update][asked][drawn]");
    journal.clear();
    director->mainLoop(0);  // the restart frame: only the restart
    EXPECT_EQ(journal, "[restart]");
    journal.clear();
    director->mainLoop(0);
    EXPECT_EQ(journal, "[update][drawn]");
    EXPECT_FALSE(director->hasEnded());
}

TEST_F(DirectorTest, EndHappensAtTheNextFrameAndClosesTheView) {
    director->end();
    EXPECT_FALSE(director->hasEnded());
    EXPECT_FALSE(view->windowShouldClose());
    director->restart();  // an end wins over a restart asked in the same frame
    director->mainLoop(0);
    EXPECT_TRUE(director->hasEnded());
    EXPECT_TRUE(view->windowShouldClose());
    director->mainLoop(0);
    // Still empty after both calls: no update, no drawing and no restart event.
    EXPECT_EQ(journal, "");
}

// The journal is not cleared in between, so the later texts still begin with the earlier
// [restart].
TEST_F(DirectorTest, StoppedAnimationSkipsFramesButStillHandlesRestartAndEnd) {
    director->stopAnimation();
    EXPECT_FALSE(director->isAnimating());
    director->mainLoop(0);
    EXPECT_EQ(journal, "");
    director->restart();
    director->mainLoop(0);
    EXPECT_EQ(journal, "[restart]");
    director->startAnimation();
    director->mainLoop(0);
    EXPECT_EQ(journal, "[restart][update][drawn]");
    director->stopAnimation();
    director->end();
    director->mainLoop(0);
    EXPECT_TRUE(director->hasEnded());
}

TEST_F(DirectorTest, FrameIntervalOutsideItsRangeIsIgnored) {
    enginetest::LogCapture log;
    director->setAnimationInterval(1.0f / 30);
    // NaN compares false with every bound, so a range check written as "too small or too large"
    // would let it through. Each of the four values must log one line.
    for (float bad : {0.0f, -0.5f, 5.0f, std::numeric_limits<float>::quiet_NaN()}) {
        director->setAnimationInterval(bad);
    }
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 1.0f / 30);
    EXPECT_EQ(log.lines.size(), 4u);
}

TEST_F(DirectorTest, ViewIsRetainedAndReplacedViewReleased) {
    EXPECT_EQ(view->getReferenceCount(), 2u);  // the pool's and the director's
    // Drops the pool's reference and leaves the director's. The test then takes its own, so the
    // count goes from 2 to 1 on replacement and the old view can still be read.
    cocos2d::AutoreleasePool::getCurrent()->clear();
    view->retain();
    director->setOpenGLView(cocos2d::HeadlessGLView::create("other", cocos2d::Size(1, 1)));
    EXPECT_EQ(view->getReferenceCount(), 1u);
    view->release();
    EXPECT_FLOAT_EQ(director->getWinSize().width, 1.0f);
}

}  // namespace
