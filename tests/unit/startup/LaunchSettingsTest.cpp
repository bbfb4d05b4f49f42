// Window settings read from the command line, and the reading of numbers.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "Classes/Common/argv/c_SystemArgv.h"
#include "Classes/LaunchSettings.h"

namespace {

// Follows window settings from the command line to the size check. The table test sends a text
// through c_SystemArgv and readLaunchSettings and compares width, height and layout with the
// expected values. The other two tests cover saturatingAtoi and isUsableWindowSize alone; reading
// lets zero and negative sizes through, and the size check turns them down.
struct WindowCase {
    const char* commandLine;
    int width;
    int height;
    int layout;
};

class WindowSettingsTest : public ::testing::TestWithParam<WindowCase> {};

TEST_P(WindowSettingsTest, ReadsSizeAndLayout) {
    c_SystemArgv store;
    const char* texts[] = {GetParam().commandLine};
    store.setArgv(1, texts);
    const LaunchSettings s = readLaunchSettings(store.parseArgs());
    EXPECT_EQ(s.width, GetParam().width) << GetParam().commandLine;
    EXPECT_EQ(s.height, GetParam().height) << GetParam().commandLine;
    EXPECT_EQ(s.layout, GetParam().layout) << GetParam().commandLine;
}

// Missing keys and empty values keep the defaults 1280, 720 and 0, whereas "abc" is read as 0. A
// lone "winWidth=800" has no comma, so the store yields no pairs and the width stays 1280.
// "winWidth= 900px" gives 900: leading space is skipped and reading stops at the first non-digit.
INSTANTIATE_TEST_SUITE_P(CommandLines, WindowSettingsTest,
                         ::testing::Values(WindowCase{"", 1280, 720, 0},
                                           WindowCase{"winWidth=800,winHeight=600", 800, 600, 0},
                                           WindowCase{"winWidth=800", 1280, 720, 0},
                                           WindowCase{"winWidth=,winHeight=600", 1280, 600, 0},
                                           WindowCase{"winWidth=abc,winHeight=600", 0, 600, 0},
                                           WindowCase{"layout=2,winWidth=1024", 1024, 720, 2},
                                           WindowCase{"winWidth= 900px,winHeight=-5", 900, -5, 0}));

TEST(SaturatingAtoiTest, ReadsLikeAtoiAndSaturates) {
    struct Case {
        const char* text;
        int value;
    } cases[] = {
        {"42", 42},          {"  \t42", 42},           {"+7", 7},
        {"-13x", -13},       {"abc", 0},               {"", 0},
        {"- 5", 0},          {"2147483647", INT_MAX},  {"-2147483648", INT_MIN},
        {"2147483648", INT_MAX}, {"99999999999999999999999", INT_MAX}, {"-99999999999999999999", INT_MIN},
    };
    // A sign counts only directly before a digit, so "- 5" is 0. 2147483648 is one above INT_MAX
    // and is held there; plain atoi leaves such values undefined.
    for (const Case& c : cases) {
        EXPECT_EQ(saturatingAtoi(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(WindowSizeTest, RefusesSizesThatMakeNoWindow) {
    EXPECT_TRUE(isUsableWindowSize({1280, 720, 0}));
    // Both limits are included: an edge may be 1 or exactly kMaxWindowEdge, and one more is
    // refused below.
    EXPECT_TRUE(isUsableWindowSize({1, kMaxWindowEdge, 0}));
    EXPECT_FALSE(isUsableWindowSize({0, 600, 0}));
    // One bad edge is enough to refuse the size, even when the other is fine.
    EXPECT_FALSE(isUsableWindowSize({800, -1, 0}));
    EXPECT_FALSE(isUsableWindowSize({INT_MAX, 600, 0}));
    EXPECT_FALSE(isUsableWindowSize({800, kMaxWindowEdge + 1, 0}));
}

}  // namespace
