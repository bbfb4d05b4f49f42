// Window creation refusals that need no display: sizes that make no window, and no display at all.
// The window itself is exercised under Xvfb by the integration test.
#include <cmath>
#include <cstdlib>
#include <limits>

#include "tests/unit/engine/EngineTestSupport.h"

namespace {

using cocos2d::GLViewImpl;
using cocos2d::Rect;

struct BadWindow {
    float width;
    float height;
    float zoom;
};

class GLViewRefusalTest : public ::testing::TestWithParam<BadWindow> {};

TEST_P(GLViewRefusalTest, SizeThatMakesNoWindowGivesNullAndALogLine) {
    const BadWindow& c = GetParam();
    enginetest::LogCapture log;
    EXPECT_EQ(GLViewImpl::createWithRect("bad", Rect(0, 0, c.width, c.height), c.zoom), nullptr);
    EXPECT_TRUE(log.contains("cannot make a window")) << c.width << "x" << c.height << " zoom " << c.zoom;
}

INSTANTIATE_TEST_SUITE_P(Sizes, GLViewRefusalTest,
                         ::testing::Values(BadWindow{0, 720, 1}, BadWindow{1280, 0, 1},
                                           BadWindow{-800, 600, 1}, BadWindow{16385, 720, 1},
                                           BadWindow{1280, 1e9f, 1}, BadWindow{10000, 720, 2},
                                           BadWindow{1280, 720, 0}, BadWindow{1280, 720, -1},
                                           BadWindow{std::numeric_limits<float>::quiet_NaN(), 720, 1},
                                           BadWindow{1280, std::numeric_limits<float>::infinity(), 1}));

TEST(GLViewImpl, WithoutADisplayCreateLogsWhyAndGivesNull) {
    // Only this test touches the window system in this process, so it decides what the process sees.
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    enginetest::LogCapture log;
    EXPECT_EQ(GLViewImpl::createWithRect("no display", Rect(0, 0, 640, 480)), nullptr);
    EXPECT_TRUE(log.contains("no display"));
}

TEST(GLView, ContextAttributesAreProcessWideAndTheHeadlessViewReportsThem) {
    cocos2d::GLContextAttrs attrs;
    attrs.stencilBits = 0;
    cocos2d::GLView::setGLContextAttrs(attrs);
    cocos2d::HeadlessGLView* view = cocos2d::HeadlessGLView::create("v", cocos2d::Size(2, 3));
    EXPECT_EQ(view->queryContextAttrs().stencilBits, 0);
    EXPECT_EQ(view->getViewName(), "v");
    cocos2d::GLContextAttrs defaults;
    cocos2d::GLView::setGLContextAttrs(defaults);
    EXPECT_EQ(cocos2d::GLView::getGLContextAttrs().stencilBits, 8);
    cocos2d::AutoreleasePool::getCurrent()->clear();
}

}  // namespace
