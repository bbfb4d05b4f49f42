// The downloader behind "c_Downloader" driven through its handlers with made-up tasks: ids and keys,
// percents, what a report reaches (nothing after the end, a cancel or a destroyInstance), a handler that
// cancels or destroys, and identifiers that name no download. No frame runs, so the engine's own
// transfers of these tests never report.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Classes/Common/net/c_Downloader.h"
#include "platform/engine/Director.h"
#include "platform/engine/network/DownloadTask.h"

namespace {

using cocos2d::network::DownloadTask;

// A URL that the engine refuses at once, without traffic.
const std::string kUrl = "test:nowhere";

// The tests hand tasks straight to the handlers and compare the recorded text lines, so one
// comparison checks the content, the number and the order of the reports.
class DownloaderHandlersTest : public ::testing::Test {
  protected:
    // The callables handed to the downloader capture this fixture, so the downloader goes here,
    // while `calls` and `onEnd` still exist. It also lets the next test count its ids from 1
    // again.
    void TearDown() override {
        c_Downloader::destroyInstance();
        cocos2d::Director::destroyInstance();
    }

    // Starts a download whose callables append to `calls`.
    std::int64_t start(bool withProgress = true) {
        // Stays an empty function when withProgress is false; the download must then take progress
        // reports without calling anything.
        c_Downloader::DownloadProgressCallback progress;
        if (withProgress) {
            progress = [this](std::int32_t percent, std::int64_t received, std::int64_t expected) {
                calls.push_back("progress " + std::to_string(percent) + " " + std::to_string(received) + "/" +
                                std::to_string(expected));
            };
        }
        // getInstance() makes an instance when there is none, so start() also works right after
        // destroyInstance(). The returned id, written in decimal, is the identifier the tests give
        // to task().
        return c_Downloader::getInstance()->download(
            kUrl,
            [this](downloader::DownloadInfo& info) {
                // The line reads: id, ok or failed, code, message, URL, body size or null. A
                // success has an empty message, which leaves two spaces after its code, as in "end
                // 1 ok 0  test:nowhere 3".
                calls.push_back("end " + std::to_string(info.id()) + " " + (info.result() ? "ok" : "failed") + " " +
                                std::to_string(info.code()) + " " + info.errMsg() + " " + info.url() + " " +
                                (info.data() ? std::to_string(info.data()->size()) : "null"));
                // Runs after the line is recorded, so the end is in `calls` even when the hook
                // cancels the download or destroys the downloader.
                if (onEnd) onEnd(info);
            },
            progress);
    }

    // Builds a task that stands for a download by its identifier alone; the URL is the same for
    // each one.
    static DownloadTask task(const std::string& identifier) { return DownloadTask(kUrl, identifier); }

    std::vector<std::string> calls;
    std::function<void(downloader::DownloadInfo&)> onEnd;
};

TEST(DownloaderPercent, IsTheExactFloorAndStaysFinite) {
    struct Case {
        std::int64_t received, expected;
        std::int32_t percent;
    };
    // 29 of 100 tells integer from floating arithmetic: 0.29 * 100 is slightly below 29 in a
    // double and would be cut to 28. More bytes than expected give more than 100 (4 of 3 is 133),
    // an expected size of 0 or -1 gives 0, and a percent too large for 32 bits stops at the
    // largest value.
    const Case cases[] = {
        {1, 3, 33},
        {3, 3, 100},
        {4, 3, 133},
        {29, 100, 29},
        {0, 3, 0},
        {5, 0, 0},
        {5, -1, 0},
        {std::numeric_limits<std::int64_t>::max(), 1, std::numeric_limits<std::int32_t>::max()},
        {std::int64_t(1) << 40, std::int64_t(1) << 40, 100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c_Downloader::progressPercent(c.received, c.expected), c.percent)
            << c.received << " of " << c.expected;
    }
}

TEST(DownloaderIdentifier, NamesAKeyOnlyWhenItIsADecimalId) {
    std::int32_t key = 0;
    EXPECT_TRUE(c_Downloader::keyOfIdentifier("17", &key));
    EXPECT_EQ(key, 17);
    // 4294967297 is 2^32 + 1, so it is accepted as a 64-bit number and cut to 1.
    EXPECT_TRUE(c_Downloader::keyOfIdentifier("4294967297", &key));
    EXPECT_EQ(key, 1) << "the low 32 bits";
    // A blank or a plus sign in front, which strtoll would accept, is refused here, and so is a
    // number too large for 64 bits.
    for (const char* text : {"", "x", "12x", " 12", "99999999999999999999", "+1"}) {
        EXPECT_FALSE(c_Downloader::keyOfIdentifier(text, &key)) << text;
    }
}

TEST_F(DownloaderHandlersTest, IdsCountFromOneAgainAfterDestroyInstance) {
    EXPECT_EQ(start(), 1);
    EXPECT_EQ(start(), 2);
    c_Downloader::destroyInstance();
    EXPECT_FALSE(c_Downloader::hasInstance());
    // The id counter belongs to the instance, so a new instance gives out 1 again although that id
    // was used before.
    EXPECT_EQ(start(), 1);
}

TEST_F(DownloaderHandlersTest, ReportsReachTheirDownloadUntilItsEnd) {
    start();
    start(false);
    c_Downloader* downloader = c_Downloader::getInstance();
    std::vector<unsigned char> body(3, 'x');
    // The percent comes from the last two numbers, the total received and the total expected. The
    // first number, the bytes of this step, does not show in the report: 3, 4, 3 is recorded as
    // "progress 133 4/3".
    downloader->onTaskProgress(task("1"), 1, 1, 3);
    downloader->onTaskProgress(task("1"), 3, 4, 3);
    downloader->onTaskProgress(task("1"), 0, 7, 0);
    downloader->onTaskProgress(task("2"), 1, 1, 3);  // no progress callable
    downloader->onDataTaskSuccess(task("1"), body);
    downloader->onDataTaskSuccess(task("1"), body);  // a second end
    downloader->onTaskProgress(task("1"), 1, 5, 3);  // after the end
    downloader->onTaskError(task("2"), 404, 404, "HTTP 404");
    downloader->onTaskError(task("2"), 7, 7, "again");
    downloader->onTaskError(task("3"), 7, 7, "never started");
    downloader->onTaskError(task("junk"), 7, 7, "no id");
    // Five lines from eleven reports: the end of a download removes it, so a repeated end or late
    // progress finds nothing. A failure carries no data, hence null and not 0.
    EXPECT_EQ(calls, (std::vector<std::string>{"progress 33 1/3", "progress 133 4/3", "progress 0 7/0",
                                               "end 1 ok 0  " + kUrl + " 3",
                                               "end 2 failed 404 HTTP 404 " + kUrl + " null"}));
}

TEST_F(DownloaderHandlersTest, ACancelledDownloadIsSilent) {
    const std::int64_t id = start();
    start();
    c_Downloader* downloader = c_Downloader::getInstance();
    // Cancelling twice, or cancelling an id that was never given out, has no effect; download 2 is
    // still there for cancelAll().
    downloader->cancel(id);
    downloader->cancel(id);
    downloader->cancel(99);
    std::vector<unsigned char> body;
    downloader->onTaskProgress(task("1"), 1, 1, 2);
    downloader->onDataTaskSuccess(task("1"), body);
    downloader->cancelAll();
    downloader->onTaskError(task("2"), 7, 7, "refused");
    EXPECT_TRUE(calls.empty());
}

TEST_F(DownloaderHandlersTest, ACompletionMayCancelItsOwnDownload) {
    const std::int64_t id = start();
    // The cancel arrives while the download's own completion is still running; it must neither
    // report a second end nor disturb the call in progress.
    onEnd = [id](downloader::DownloadInfo&) { c_Downloader::getInstance()->cancel(id); };
    std::vector<unsigned char> body(2);
    c_Downloader::getInstance()->onDataTaskSuccess(task("1"), body);
    EXPECT_EQ(calls, (std::vector<std::string>{"end 1 ok 0  " + kUrl + " 2"}));
}

TEST_F(DownloaderHandlersTest, DestroyInsideACompletionForgetsAtOnceAndFreesAfterwards) {
    start();
    start();
    // Kept as a pointer because getInstance() would return the new instance once the completion
    // has destroyed this one.
    c_Downloader* old = c_Downloader::getInstance();
    std::int64_t idInside = 0;
    onEnd = [&](downloader::DownloadInfo&) {
        c_Downloader::destroyInstance();
        EXPECT_FALSE(c_Downloader::hasInstance());
        onEnd = nullptr;
        idInside = start();  // a new instance, ids from 1
    };
    std::vector<unsigned char> body;
    old->onDataTaskSuccess(task("1"), body);  // the old instance is freed when this returns
    EXPECT_EQ(idInside, 1);
    EXPECT_TRUE(c_Downloader::hasInstance());
    EXPECT_NE(c_Downloader::getInstance(), nullptr);
    // The second download of the old instance ends without a report, and so far the new one has
    // none either.
    EXPECT_EQ(calls.size(), 1u);
}

}  // namespace
