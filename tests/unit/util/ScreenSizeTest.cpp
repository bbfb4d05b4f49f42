// Screen settings through a recording view: the first frame size is remembered for the process, the
// orientation flag swaps it, and each call logs its four values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/Common/util/ScreenSize.h"
#include "platform/os/DebugOutput.h"

namespace {

class RecordingView : public ScreenView {
  public:
    float width = 1280;
    float height = 720;
    std::vector<std::string> calls;

    void getFrameSize(float& w, float& h) const override {
        w = width;
        h = height;
    }
    void setFrameSize(float w, float h) override {
        width = w;
        height = h;
        calls.push_back("frame " + std::to_string(int(w)) + "x" + std::to_string(int(h)));
    }
    void setDesignResolutionSize(float w, float h, int policy) override {
        calls.push_back("design " + std::to_string(int(w)) + "x" + std::to_string(int(h)) + " " +
                        std::to_string(policy));
    }
};

TEST(ScreenSize, OrientationUsesTheFirstFrameSizeAndSizeSetsBoth) {
    std::vector<std::u16string> logged;
    hostos::setDebugOutputSink([&](const std::u16string& text) { logged.push_back(text); });
    RecordingView view;
    ::testing::internal::CaptureStdout();
    setScreenOrientation(view, 0, 720, 1280, 2);  // remembers 1280x720, then swaps it
    setScreenOrientation(view, 1, 1280, 720, 3);  // the remembered size, not the current one
    setScreenSize(view, 9, 800, 600, 1);
    setScreenOrientation(view, 0, 600, 800, 1);
    ::testing::internal::GetCapturedStdout();
    hostos::setDebugOutputSink(nullptr);

    EXPECT_EQ(view.calls, (std::vector<std::string>{"frame 720x1280", "design 720x1280 2", "frame 1280x720",
                                                    "design 1280x720 3", "frame 800x600", "design 800x600 1",
                                                    "frame 720x1280", "design 600x800 1"}));
    ASSERT_EQ(logged.size(), 4u);
    EXPECT_EQ(logged[0], u"[调试]屏幕设置:0,720,1280,2\r\n");
    EXPECT_EQ(logged[2], u"[调试]屏幕设置:9,800,600,1\r\n");
}

}  // namespace
