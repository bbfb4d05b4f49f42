// Answers crossing threads under load: the service and several injecting threads deliver answers while
// the main thread dispatches, sends commands, and releases and initialises the SDK again, both between
// frames and from inside a dispatched answer. Every answer handed over before a Release returned is
// delivered exactly once (each release is followed at once by a new initialisation, so every queued
// answer finds its handler), none arrives after a Release, and no message outlives the run. Built and
// run under ThreadSanitizer as well as ASan.
#include <atomic>
#include <thread>
#include <vector>

#include "tests/support/TempDirectory.h"
#include "tests/unit/voice/VoiceTestSupport.h"

namespace {

using namespace voicetest;
using namespace YVSDK;
namespace control = voicesdk::control;

constexpr int kInjectors = 4;
constexpr uint32_t kAnswersPerInjector = 8000;
constexpr uint32_t kDownloadAnswer = 0x19013;

// Counts the injected answers it is given, by injector and sequence number.
class Tally : public YVListern::YVDownLoadFileListern, public YVListern::YVStopRecordListern {
public:
    Tally() : seen(kInjectors, std::vector<int>(kAnswersPerInjector, 0)) {}
    void onDownLoadFileListern(DownLoadFileRespond* respond) override {
        if (respond->result < kInjectors && respond->percent < kAnswersPerInjector) {
            ++seen[respond->result][respond->percent];
        } else {
            ++foreign;
        }
        if (++delivered % 997 == 0 && onEvery) onEvery();
    }
    void onStopRecordListern(RecordStopNotify*) override { ++recordStops; }
    std::vector<std::vector<int>> seen;
    int foreign = 0;
    int delivered = 0;
    int recordStops = 0;
    std::function<void()> onEvery;
};

TEST(VoiceStress, AnswersFromManyThreadsAreDeliveredOnceAcrossReleases) {
    control::reset();
    drainQueue();
    ASSERT_EQ(ARef::liveCount(), 0);
    testfs::TempDirectory data;
    YVTool* tool = YVTool::getInstance();
    const std::string dir = data / "sdk";
    Tally tally;
    tool->addDownLoadFileListern(&tally);
    tool->addStopRecordListern(&tally);

    // The facade's log lines go to a capture; checks come after it, so that failures stay visible.
    std::atomic<int> running{kInjectors};
    std::atomic<long> refused{0};
    std::vector<std::vector<uint32_t>> handed(kInjectors);
    std::vector<std::thread> injectors;
    int violations = 0;
    bool initialised = false;
    const std::string log = stdoutOf([&] {
        tool->initSDK(5, dir, false, false);
        initialised = tool->isInit();
        // A release from inside a dispatched answer, with the initialisation right behind it.
        tally.onEvery = [&] {
            tool->releaseSDK();
            tool->initSDK(5, dir, false, false);
        };
        for (int t = 0; t < kInjectors; ++t) {
            injectors.emplace_back([t, &handed, &running, &refused] {
                // An answer refused while the SDK is released is offered again; refusals are counted.
                for (uint32_t seq = 0; seq < kAnswersPerInjector; ++seq) {
                    while (!control::injectAnswer(kDownloadAnswer,
                                                  {Field::u32(1, static_cast<uint32_t>(t)), Field::u32(5, seq)})) {
                        refused.fetch_add(1);
                        std::this_thread::yield();
                    }
                    handed[t].push_back(seq);
                    if (seq % 64 == 0) std::this_thread::yield();
                }
                running.fetch_sub(1);
            });
        }
        for (uint64_t frame = 0; running.load() > 0; ++frame) {
            tool->dispatchMsg(0);
            if (frame % 50 == 0) {
                tool->getCPUserInfo(1, "stress");  // answered by the service's own thread
                if (!tool->isRecording()) {
                    tool->startRecord(data / "s.amr", 0, "s");
                } else {
                    tool->stopRecord();
                }
            }
            if (frame % 400 == 399) {
                tool->releaseSDK();
                // Released: nothing may be called or queued until the next Init.
                const uint64_t calls = control::callbackCount();
                const long live = ARef::liveCount();
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                violations += control::callbackCount() != calls || ARef::liveCount() != live;
                tool->initSDK(5, dir, false, false);
            }
        }
        for (std::thread& injector : injectors) injector.join();

        // Everything still queued is delivered, then the SDK goes.
        tally.onEvery = nullptr;
        for (int frames = 0; frames < 1000000 && ARef::liveCount() > 0; ++frames) {
            tool->dispatchMsg(0);
        }
        tool->releaseSDK();
    });
    EXPECT_TRUE(initialised);
    EXPECT_EQ(violations, 0);
    EXPECT_EQ(ARef::liveCount(), 0);
    size_t total = 0;
    for (int t = 0; t < kInjectors; ++t) {
        std::vector<int> expected(kAnswersPerInjector, 0);
        for (uint32_t seq : handed[t]) expected[seq] = 1;
        total += handed[t].size();
        EXPECT_TRUE(tally.seen[t] == expected) << "injector " << t << ": an answer lost or delivered twice";
    }
    EXPECT_EQ(tally.foreign, 0);
    EXPECT_EQ(total, static_cast<size_t>(kInjectors) * kAnswersPerInjector);
    EXPECT_GT(refused.load(), 0);  // the releases did fall among the injections
    EXPECT_GT(tally.recordStops, 0);
    EXPECT_EQ(log.find("not find"), std::string::npos);
    tool->delDownLoadFileListern(&tally);
    tool->delStopRecordListern(&tally);
    delete tool;
    control::reset();
}

}  // namespace
