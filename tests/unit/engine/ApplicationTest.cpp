// The application loop with a headless view: start-up order, its failures, background and foreground
// from iconify and restore, and how the loop ends.
#include <functional>
#include <string>

#include "tests/unit/engine/EngineTestSupport.h"

namespace {

using cocos2d::Director;
using cocos2d::HeadlessGLView;

// An application whose handlers write to a journal; the launch handler is given by each test.
class TestApp : public cocos2d::Application {
  public:
    std::function<bool()> launch;
    std::string journal;

    void setupGLContextAttrs() override {
        cocos2d::GLContextAttrs attrs;
        attrs.depthBits = 16;
        cocos2d::GLView::setGLContextAttrs(attrs);
        journal += "[attrs]";
    }
    bool onLaunchFinished() override {
        journal +=
            cocos2d::GLView::getGLContextAttrs().depthBits == 16 ? "[launch]" : "[launch without attrs]";
        return launch ? launch() : true;
    }
    void onEnterBackground() override {
        Director::getInstance()->stopAnimation();
        journal += "[background]";
    }
    void onEnterForeground() override {
        Director::getInstance()->startAnimation();
        journal += "[foreground]";
    }
};

class ApplicationTest : public enginetest::EngineTest {
  protected:
    void TearDown() override {
        cocos2d::GLContextAttrs defaults;
        cocos2d::GLView::setGLContextAttrs(defaults);
        EngineTest::TearDown();
    }
    // Gives the director a headless view and a very short frame interval.
    HeadlessGLView* makeView() {
        HeadlessGLView* view = HeadlessGLView::create("app", cocos2d::Size(64, 64));
        Director::getInstance()->setOpenGLView(view);
        Director::getInstance()->setAnimationInterval(0.001f);
        return view;
    }
    // Runs fn(frame) from a per-frame update of the director's scheduler.
    void everyFrame(std::function<void(unsigned)> fn) {
        Director::getInstance()->getScheduler()->scheduleUpdate(
            this, 0, false, [fn](float) { fn(Director::getInstance()->getTotalFrames()); });
    }
    TestApp app;
};

TEST_F(ApplicationTest, LaunchFailureOrNoViewEndsRunWithAnError) {
    enginetest::LogCapture log;
    app.launch = [] { return false; };
    EXPECT_EQ(app.run(), 1);
    EXPECT_EQ(app.journal, "[attrs][launch]");

    app.launch = [] { return true; };  // succeeds but makes no window
    EXPECT_EQ(app.run(), 1);
    EXPECT_TRUE(log.contains("no window"));
}

TEST_F(ApplicationTest, RunsFramesUntilTheDirectorEndsAndReturnsZero) {
    app.launch = [this] {
        makeView();
        everyFrame([](unsigned frame) {
            if (frame == 4) Director::getInstance()->end();
        });
        return true;
    };
    EXPECT_EQ(app.run(), 0);
    EXPECT_TRUE(Director::getInstance()->hasEnded());
    EXPECT_EQ(Director::getInstance()->getTotalFrames(), 5u);
    EXPECT_EQ(cocos2d::Application::getInstance(), &app);
}

TEST_F(ApplicationTest, ClosingTheWindowEndsTheLoop) {
    app.launch = [this] {
        HeadlessGLView* view = makeView();
        everyFrame([view](unsigned frame) {
            if (frame == 2) view->requestClose();
        });
        return true;
    };
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(Director::getInstance()->getTotalFrames(), 3u);
}

TEST_F(ApplicationTest, FrameLimitEndsTheLoopThroughTheDirector) {
    app.launch = [this] {
        makeView();
        return true;
    };
    app.setFrameLimit(3);
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(Director::getInstance()->getTotalFrames(), 3u);
    EXPECT_TRUE(Director::getInstance()->getOpenGLView()->windowShouldClose());
}

TEST_F(ApplicationTest, IconifyAndRestoreReachTheBackgroundAndForegroundHandlers) {
    // While iconified no frame runs, but the loop goes on polling, so the restore still arrives and the
    // frames resume; the director's end is handled in the background too.
    unsigned polls = 0;
    unsigned framesWhenIconified = 0;
    app.launch = [&] {
        HeadlessGLView* view = makeView();
        view->setEventSource([&, view] {
            ++polls;
            unsigned frames = Director::getInstance()->getTotalFrames();
            if (frames == 2 && Director::getInstance()->isAnimating() && framesWhenIconified == 0) {
                framesWhenIconified = frames;
                view->iconify();
                polls = 0;
            } else if (framesWhenIconified != 0 && !Director::getInstance()->isAnimating() && polls == 5) {
                EXPECT_EQ(frames, framesWhenIconified);
                view->restore();
            } else if (frames == 4) {
                view->iconify();
                Director::getInstance()->end();
            }
        });
        return true;
    };
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(app.journal, "[attrs][launch][background][foreground][background]");
    EXPECT_EQ(Director::getInstance()->getTotalFrames(), 4u);
}

}  // namespace
