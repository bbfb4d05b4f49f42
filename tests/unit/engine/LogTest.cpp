// The log (formatted and unformatted lines, the sink) and the message box's log line and presenter.
#include <string>

#include "tests/unit/engine/EngineTestSupport.h"

namespace {

// Checks what the engine's log hands to an installed sink, and then the message box, which logs
// and also calls a presenter. Both hooks are process-wide and capture locals, so each test removes
// its own before those locals go away.
TEST(Log, FormatsOneLinePerCallAndPassesTextThroughUnformatted) {
    enginetest::LogCapture log;
    cocos2d::log("%s:%d:%s", "main.js", 12, "boom");
    cocos2d::logText("100% done %s");
    cocos2d::log("%s", std::string(20000, 'x').c_str());  // no fixed buffer cuts a long line
    ASSERT_EQ(log.lines.size(), 3u);
    EXPECT_EQ(log.lines[0], "main.js:12:boom");
    EXPECT_EQ(log.lines[1], "100% done %s");
    EXPECT_EQ(log.lines[2].size(), 20000u);
}

TEST(Log, ASinkThatLogsDoesNotDeadlockAndRemovingItStopsDelivery) {
    std::vector<std::string> lines;
    cocos2d::setLogSink([&](const std::string& line) {
        lines.push_back(line);
        // The condition ends the recursion: "outer" logs "inner" from within the sink, and "inner"
        // logs nothing more.
        if (line == "outer") cocos2d::logText("inner");
    });
    cocos2d::logText("outer");
    cocos2d::setLogSink(nullptr);
    cocos2d::logText("unseen");
    EXPECT_EQ(lines, (std::vector<std::string>{"outer", "inner"}));
}

TEST(MessageBox, WritesALogLineAndCallsThePresenter) {
    enginetest::LogCapture log;
    std::string shown;
    cocos2d::setMessagePresenter(
        [&](const std::string& message, const std::string& title) { shown = title + "|" + message; });
    cocos2d::MessageBox("script failed", "错误");
    // Null texts count as empty: the presenter overwrites the first call's result with "" + "|" +
    // "".
    cocos2d::MessageBox(nullptr, nullptr);
    cocos2d::setMessagePresenter(nullptr);
    EXPECT_EQ(shown, "|");
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_NE(log.lines[0].find("错误"), std::string::npos);
    EXPECT_NE(log.lines[0].find("script failed"), std::string::npos);
}

}  // namespace
