// The directory watcher over temporary trees on real inotify. The current folder is <tmp>/x/y/z, so the
// base folder is <tmp>. The clock is the test's; frames run the scheduler's main-thread queue. Each
// reload reads the clock once, and once more when it restarts, which lets the test count the notices
// that reach the main thread.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Classes/DirectoryWatch.h"
#include "Classes/WinAppDelegate.h"
#include "manual/ScriptingCore.h"
#include "platform/engine/Director.h"
#include "platform/engine/FileUtils.h"
#include "platform/engine/GLView.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scheduler.h"
#include "tests/support/TempDirectory.h"

namespace fs = std::filesystem;

namespace {

class DirectoryWatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        previous = fs::current_path();
        fs::create_directories(work / "x/y/z");
        fs::create_directories(work / "watched/sub");
        fs::current_path(work / "x/y/z");
        setDirectoryWatchClock([this] {
            ++clockReads;
            return now;
        });
        setDirectoryWatchRestart([this] { restarts.push_back(now); });
        cocos2d::setLogSink([this](const std::string& line) { log.push_back(line); });
    }
    void TearDown() override {
        stopDirectoryWatch();
        frame();  // a notice still queued finds the test's seams
        setDirectoryWatchClock({});
        setDirectoryWatchRestart({});
        cocos2d::setLogSink(nullptr);
        fs::current_path(previous);
        cocos2d::Director::getInstance()->getScheduler()->removeAllFunctionsToBePerformedInCocosThread();
        cocos2d::FileUtils::destroyInstance();
    }

    void frame() { cocos2d::Director::getInstance()->getScheduler()->update(1.0f / 60); }

    // Runs frames (real time passing, the test clock advancing by step) until the condition holds.
    template <class Condition>
    bool framesUntil(Condition condition, uint64_t step = 100, int limitMs = 5000) {
        for (int waited = 0; waited < limitMs; waited += 2) {
            frame();
            if (condition()) return true;
            now += step;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    // Frames for a while with the clock still, and the number of notices they delivered.
    int quietFrames(int count = 100) {
        const int before = clockReads;
        for (int i = 0; i < count; ++i) {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return clockReads - before;
    }

    testfs::TempDirectory work;
    fs::path previous;
    uint64_t now = 10000;
    int clockReads = 0;
    std::vector<uint64_t> restarts;
    std::vector<std::string> log;
};

TEST_F(DirectoryWatchTest, ATouchedFileGivesOneRequest) {
    startDirectoryWatch({"watched"}, {});
    testfs::writeFile(work / "watched/sub/file.txt", "x");
    ASSERT_TRUE(framesUntil([&] { return !restarts.empty(); }, 0));
    // A writer slowed by a loaded machine can let its last events arrive after the watcher's rest, which
    // posts one more notice; with the clock still, the 500 ms rule turns it away.
    EXPECT_LE(quietFrames(), 1);
    EXPECT_EQ(restarts.size(), 1u);
    // Renames, attributes and contents count; so does a file in a folder made after the start.
    for (const auto& change : std::vector<std::function<void()>>{
             [&] { fs::rename(work / "watched/sub/file.txt", work / "watched/moved.txt"); },
             [&] { fs::permissions(work / "watched/moved.txt", fs::perms::owner_read); },
             [&] { testfs::writeFile(work / "watched/moved.txt", "more"); },
             [&] {
                 fs::create_directories(work / "watched/late/deeper");
                 testfs::writeFile(work / "watched/late/deeper/f", "y");
             },
         }) {
        const size_t before = restarts.size();
        now += 1000;
        change();
        EXPECT_TRUE(framesUntil([&] { return restarts.size() > before; }, 0));
    }
    EXPECT_TRUE(log.empty());
}

TEST_F(DirectoryWatchTest, ManyChangesGiveSpacedRequestsAndOneWaitingNotice) {
    startDirectoryWatch({"watched"}, {});
    int maxReadsPerFrame = 0;
    // 10,000 changes: every round rewrites 100 files (ten in each folder so far) and, every tenth round,
    // makes a new folder whose files join the rewrites.
    for (int round = 0; round < 100; ++round) {
        const int folders = round / 10 + 1;
        if (round % 10 == 0) fs::create_directories(work / ("watched/sub/f" + std::to_string(round / 10)));
        for (int i = 0; i < 100; ++i) {
            const int folder = i % folders;
            testfs::writeFile(
                work / ("watched/sub/f" + std::to_string(folder) + "/n" + std::to_string(i / folders)),
                std::to_string(round));
        }
        const int before = clockReads;
        frame();
        maxReadsPerFrame = std::max(maxReadsPerFrame, clockReads - before);
        now += 37;
        // The rounds span half a second or more, so the watcher reads them in several batches.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Whatever is still queued reaches the main thread within a second of real time.
    const auto settled = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    framesUntil([&] { return std::chrono::steady_clock::now() > settled; }, 20, 3000);
    ASSERT_GE(restarts.size(), 2u);
    for (size_t i = 1; i < restarts.size(); ++i) EXPECT_GT(restarts[i] - restarts[i - 1], 500u);
    EXPECT_LE(maxReadsPerFrame, 2);  // one reload per frame at most: one notice waited
    EXPECT_EQ(quietFrames(), 0);
}

TEST_F(DirectoryWatchTest, NoRestartWithin500MillisecondsOfTheLast) {
    now = 300;  // the first 500 ms of the process count as just after a restart
    startDirectoryWatch({"watched"}, {});
    testfs::writeFile(work / "watched/a", "1");
    ASSERT_TRUE(framesUntil([&] { return clockReads > 0; }, 0));
    EXPECT_TRUE(restarts.empty());
    now = 501;
    testfs::writeFile(work / "watched/a", "2");
    ASSERT_TRUE(framesUntil([&] { return !restarts.empty(); }, 0));
    now = 1001;
    testfs::writeFile(work / "watched/a", "3");
    const int reads = clockReads;
    ASSERT_TRUE(framesUntil([&] { return clockReads > reads; }, 0));
    EXPECT_EQ(restarts, (std::vector<uint64_t>{501}));
}

TEST_F(DirectoryWatchTest, AnIdleWatcherUsesNoProcessorAndStopsAtOnce) {
    startDirectoryWatch({"watched", "watched/sub", ""}, {});
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    getrusage(RUSAGE_SELF, &after);
    const auto micros = [](const rusage& r) {
        return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000000L + r.ru_utime.tv_usec + r.ru_stime.tv_usec;
    };
    EXPECT_LT(micros(after) - micros(before), 20000L);
    stopDirectoryWatch();
    testfs::writeFile(work / "watched/after-stop", "x");
    EXPECT_EQ(quietFrames(), 0);
}

TEST_F(DirectoryWatchTest, AStopDropsTheNoticeWaitingAndANewStartPostsAgain) {
    startDirectoryWatch({"watched"}, {});
    testfs::writeFile(work / "watched/a", "1");
    // No frame runs meanwhile: the notice waits in the main-thread queue.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stopDirectoryWatch();
    EXPECT_EQ(quietFrames(), 0);
    EXPECT_TRUE(restarts.empty());
    startDirectoryWatch({"watched"}, {});
    testfs::writeFile(work / "watched/a", "2");
    ASSERT_TRUE(framesUntil([&] { return !restarts.empty(); }, 0));
    EXPECT_EQ(restarts.size(), 1u);
}

TEST_F(DirectoryWatchTest, AMissingOrRemovedFolderEndsOnlyItsThread) {
    fs::create_directories(work / "other");
    startDirectoryWatch({"missing", "watched", "other"}, {});
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind("DirectoryWatch: cannot watch " + (work / "missing"), 0), 0u) << log[0];
    fs::remove_all(work / "watched");
    ASSERT_TRUE(framesUntil([&] { return log.size() == 2; }, 0));
    EXPECT_EQ(log[1], "DirectoryWatch: " + (work / "watched") + " was removed; no longer watched");
    const size_t before = restarts.size();
    now += 1000;
    testfs::writeFile(work / "other/f", "x");
    EXPECT_TRUE(framesUntil([&] { return restarts.size() > before; }, 0));
}

TEST_F(DirectoryWatchTest, SearchFoldersGoInFrontAndAShortCurrentFolderStartsNothing) {
    startDirectoryWatch({}, {"s1", "", "s2"});
    const std::vector<std::string> expected = {work / "s2/", work.path() + "/", work / "s1/"};
    const auto& paths = cocos2d::FileUtils::getInstance()->getSearchPaths();
    ASSERT_GE(paths.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(paths.begin(), paths.begin() + 3), expected);

    cocos2d::FileUtils::destroyInstance();
    fs::current_path("/tmp");  // one component above the root
    startDirectoryWatch({"watched"}, {"s1"});
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("fewer than three folders"), std::string::npos);
    EXPECT_TRUE(cocos2d::FileUtils::getInstance()->getSearchPaths().empty());
}

TEST(DirectoryWatchOem, ConvertsAndSaysWhetherAnythingCameOut) {
    std::string out;
    EXPECT_TRUE(wideToOemCodePage(u"中文", out));
    EXPECT_EQ(out, "中文");
    EXPECT_FALSE(wideToOemCodePage(u"", out));
}

// The one case on the real road: the application delegate on a headless view, the script host's own
// restart, and a change under the game's folder.
TEST_F(DirectoryWatchTest, AChangeRestartsTheRealScriptHost) {
    setDirectoryWatchRestart({});
    ASSERT_EQ(setenv("XDG_DATA_HOME", (work / "data").c_str(), 1), 0);
    fs::current_path(work / "x/y/z");
    testfs::writeFile(work / "x/y/z/script/jsb_prepare.js", "");
    testfs::writeFile(work / "x/y/z/script/jsb_boot.js", "");
    testfs::writeFile(work / "x/y/z/main.js", "cc.log('main ran');");
    cocos2d::Director::getInstance()->setOpenGLView(
        cocos2d::HeadlessGLView::create("t", cocos2d::Size(32, 32)));
    {
        WinAppDelegate app;
        ASSERT_TRUE(app.onLaunchFinished());
        startDirectoryWatch({"watched"}, {});
        testfs::writeFile(work / "watched/changed.js", "x");
        // The restart request is answered at the start of the next frame of the director.
        auto ran = [&] { return std::count(log.begin(), log.end(), "main ran"); };
        EXPECT_EQ(ran(), 1);
        for (int i = 0; i < 2000 && ran() < 2; ++i) {
            cocos2d::Director::getInstance()->mainLoop(1.0f / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_EQ(ran(), 2);
        stopDirectoryWatch();
    }
}

}  // namespace
