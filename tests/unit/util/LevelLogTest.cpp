// The leveled log: prefixes, the line end, entries of any length, and text kept through a bad conversion.
// The debugger channel is watched through its sink, standard output through gtest's capture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/Common/util/LevelLog.h"
#include "Classes/Common/util/TextConversion.h"
#include "platform/os/DebugOutput.h"

namespace {

// Sends entries through writeLog and compares what reaches its two outputs, UTF-16 text at the
// debugger sink and UTF-8 bytes on standard output. The fixture collects the sink's texts in
// debugTexts, while each test captures standard output around its own calls. Both outputs are
// expected to carry prefix, formatted text and "\r\n".
class LevelLogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        hostos::setDebugOutputSink([this](const std::u16string& text) { debugTexts.push_back(text); });
    }
    // The sink holds a pointer to this fixture, so it must be removed before the fixture is
    // destroyed.
    void TearDown() override { hostos::setDebugOutputSink(nullptr); }

    std::vector<std::u16string> debugTexts;
};

TEST_F(LevelLogTest, EachLevelHasItsPrefixAndOthersUseLevelZero) {
    // Levels 0 to 5 have their own prefixes; 6, 7 and -1 stand for values outside that range on
    // both sides.
    const std::pair<int, std::u16string> cases[] = {
        {0, u"[普通]"}, {1, u"[信息]"}, {2, u"[警告]"}, {3, u"[错误]"},  {4, u"[调试]"},
        {5, u"[命令]"}, {6, u"[普通]"}, {7, u"[普通]"}, {-1, u"[普通]"},
    };
    for (const auto& [level, prefix] : cases) {
        // Without this, the size check below would count entries from earlier levels.
        debugTexts.clear();
        ::testing::internal::CaptureStdout();
        writeLog(level, "value %d, %s", 42, "text");
        const std::string printed = ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(debugTexts.size(), 1u);
        EXPECT_EQ(debugTexts[0], prefix + u"value 42, text\r\n") << level;
        EXPECT_EQ(printed, utf16ToUtf8(prefix) + "value 42, text\r\n") << level;
    }
}

TEST_F(LevelLogTest, AnEmptyTextWritesThePrefixAndTheLineEnd) {
    ::testing::internal::CaptureStdout();
    writeLog(3, "%s", "");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "[错误]\r\n");
    ASSERT_EQ(debugTexts.size(), 1u);
    EXPECT_EQ(debugTexts[0], u"[错误]\r\n");
}

TEST_F(LevelLogTest, LongEntriesAreWrittenWhole) {
    // Two copies make an entry of more than 200,000 characters, so a cut at a fixed buffer size
    // would show.
    const std::string longText(100000, 'x');
    ::testing::internal::CaptureStdout();
    writeLog(1, "%s|%s", longText.c_str(), longText.c_str());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "[信息]" + longText + "|" + longText + "\r\n");
}

TEST_F(LevelLogTest, TextThatIsNotUtf8IsKeptWithReplacements) {
    ::testing::internal::CaptureStdout();
    // The byte FF can't occur in UTF-8. It comes out as U+FFFD, bytes EF BF BD, and the %s after
    // it is still filled in.
    writeLog(2, "bad \xFF byte %s", "and more");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "[警告]bad \xEF\xBF\xBD byte and more\r\n");
}

}  // namespace
