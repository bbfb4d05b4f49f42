// The GLFW window on a private Xvfb server: the context it really got, the title and size hints that the
// X server sees (through xprop and xdotool, as a user's tools would), iconify and restore reaching the
// view's handler, and the application loop drawing frames into it. Skipped when Xvfb is not installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/cocos2d.h"
#include "tests/integration/engine/MiniWindowManager.h"
#include "tests/integration/engine/XvfbServer.h"

namespace {

using cocos2d::Director;
using cocos2d::GLViewImpl;
using cocos2d::Rect;

enginetest::XvfbServer* server = nullptr;

// One server for the process: GLFW connects once, to the display it finds at its first window.
class XvfbEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        server = new enginetest::XvfbServer;
        if (server->start()) ::setenv("DISPLAY", server->display().c_str(), 1);
    }
    void TearDown() override {
        delete server;
        server = nullptr;
    }
};

const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

// A title unique to this process, with text outside ASCII to prove the UTF-8 road.
std::string uniqueTitle(const std::string& what) {
    return "engine-window-" + what + "-" + std::to_string(::getpid()) + " 窗口 ✓";
}

std::string searchKey(const std::string& what) {
    return "engine-window-" + what + "-" + std::to_string(::getpid());
}

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (server == nullptr || server->display().empty()) {
            GTEST_SKIP() << (server != nullptr ? server->why() : "no server");
        }
        cocos2d::GLContextAttrs attrs;  // 8-8-8-8, depth 24, stencil 8
        cocos2d::GLView::setGLContextAttrs(attrs);
    }
    void TearDown() override {
        Director::destroyInstance();
        cocos2d::AutoreleasePool::getCurrent()->clear();
    }

    // Polls the view's events until done() or about three seconds have passed.
    static bool pumpUntil(GLViewImpl* view, const std::function<bool()>& done) {
        for (int i = 0; i < 300; ++i) {
            view->pollEvents();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // The X window id that xdotool finds for a title, or "" when there is none.
    static std::string findWindow(GLViewImpl* view, const std::string& key) {
        std::string id;
        pumpUntil(view, [&] {
            id = enginetest::runCommand("xdotool search --name '" + key + "' 2>/dev/null");
            return !id.empty();
        });
        while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
        return id.substr(0, id.find('\n'));
    }
};

TEST_F(WindowTest, ContextTitleAndFixedSizeAreWhatWasAskedFor) {
    const std::string title = uniqueTitle("attrs");
    GLViewImpl* view = GLViewImpl::createWithRect(title, Rect(0, 0, 320, 240), 1.0f, false);
    ASSERT_NE(view, nullptr);
    view->layout(3);
    EXPECT_EQ(view->getLayout(), 3);
    EXPECT_FALSE(view->isResizable());

    const cocos2d::GLContextAttrs got = view->queryContextAttrs();
    EXPECT_EQ(got.redBits, 8);
    EXPECT_EQ(got.greenBits, 8);
    EXPECT_EQ(got.blueBits, 8);
    EXPECT_EQ(got.alphaBits, 8);
    EXPECT_EQ(got.depthBits, 24);
    EXPECT_EQ(got.stencilBits, 8);

    if (!enginetest::onPath("xdotool") || !enginetest::onPath("xprop")) {
        GTEST_SKIP() << "xdotool or xprop is not installed";
    }
    const std::string id = findWindow(view, searchKey("attrs"));
    ASSERT_FALSE(id.empty()) << "xdotool found no window titled " << title;
    const std::string name = enginetest::runCommand("LC_ALL=C.UTF-8 xprop -id " + id + " _NET_WM_NAME");
    EXPECT_NE(name.find("\"" + title + "\""), std::string::npos) << name;
    const std::string hints = enginetest::runCommand("xprop -id " + id + " WM_NORMAL_HINTS");
    EXPECT_NE(hints.find("program specified minimum size: 320 by 240"), std::string::npos) << hints;
    EXPECT_NE(hints.find("program specified maximum size: 320 by 240"), std::string::npos) << hints;

    view->end();
    EXPECT_TRUE(view->windowShouldClose());
    EXPECT_EQ(enginetest::runCommand("xdotool search --name '" + searchKey("attrs") + "' 2>/dev/null"), "");
    cocos2d::AutoreleasePool::getCurrent()->clear();
}

TEST_F(WindowTest, IconifyAndRestoreReachTheViewsHandler) {
    // A bare X server has no window manager, and GLFW reports iconify only from the WM_STATE that a
    // window manager sets; the test therefore brings the least of one.
    enginetest::MiniWindowManager windowManager;
    ASSERT_TRUE(windowManager.start());
    GLViewImpl* view = GLViewImpl::createWithRect(uniqueTitle("iconify"), Rect(0, 0, 200, 100));
    ASSERT_NE(view, nullptr);
    std::vector<bool> seen;
    view->setIconifyHandler([&](bool iconified) { seen.push_back(iconified); });

    view->iconify();
    ASSERT_TRUE(pumpUntil(view, [&] { return !seen.empty(); })) << "no iconify event arrived";
    view->restore();
    ASSERT_TRUE(pumpUntil(view, [&] { return seen.size() >= 2; })) << "no restore event arrived";
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));

    view->setIconifyHandler(nullptr);
    cocos2d::AutoreleasePool::getCurrent()->clear();
}

// An application that opens a real window and ends itself once the window is iconified.
class WindowApp : public cocos2d::Application {
  public:
    unsigned framesDrawn = 0;
    bool wentToBackground = false;

    bool onLaunchFinished() override {
        GLViewImpl* view = GLViewImpl::createWithRect(uniqueTitle("app"), Rect(0, 0, 160, 120));
        if (view == nullptr) return false;
        Director* director = Director::getInstance();
        director->setOpenGLView(view);
        director->setAnimationInterval(1.0f / 120);
        director->getEventDispatcher()->addCustomEventListener(
            Director::EVENT_AFTER_DRAW, [this](cocos2d::EventCustom*) { ++framesDrawn; });
        director->getScheduler()->scheduleUpdate(this, 0, false, [view](float) {
            if (Director::getInstance()->getTotalFrames() == 3) view->iconify();
        });
        return true;
    }
    void onEnterBackground() override {
        wentToBackground = true;
        Director::getInstance()->stopAnimation();
        Director::getInstance()->end();
    }
    void onEnterForeground() override { Director::getInstance()->startAnimation(); }
};

TEST_F(WindowTest, ApplicationDrawsFramesAndGoesToTheBackgroundOnIconify) {
    enginetest::MiniWindowManager windowManager;
    ASSERT_TRUE(windowManager.start());
    WindowApp app;
    EXPECT_EQ(app.run(), 0);
    EXPECT_TRUE(app.wentToBackground);
    EXPECT_GE(app.framesDrawn, 4u);
    EXPECT_TRUE(Director::getInstance()->hasEnded());
    EXPECT_FALSE(Director::getInstance()->getOpenGLView()->isOpenGLReady());
}

}  // namespace
