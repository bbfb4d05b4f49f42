// The command library's lifetime: Init and its data directory, what SendCmd accepts and consumes, answers
// injected from many threads, and Release from the main thread, from inside an answer on the service's
// thread and while other threads' callbacks are in progress: no callback after Release returns.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "tests/unit/voicesdk/ServiceFixture.h"

namespace voicesdktest {
namespace {

namespace control = voicesdk::control;

// The directory name is fixed, so remains of an earlier run are cleared first, and tests that may
// run side by side need different names.
std::filesystem::path scratch(const char* name) {
    auto dir = std::filesystem::temp_directory_path() / ("voicesdk-lifetime-" + std::string(name));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

TEST(VoiceLibrary, InitMakesTheDataDirectoryOrFails) {
    control::reset();
    Recorder recorder;
    auto dir = scratch("init");
    std::string nested = (dir / "a/b/c/").string();
    // A regular file stands where "file/sub" would need a directory, which makes creating that
    // path impossible.
    std::ofstream((dir / "file").string()) << "x";
    std::string underFile = (dir / "file/sub").string();

    struct Case {
        const char* what;
        YVIM_Callback callback;
        const char* path;
        int result;
    } failures[] = {
        {"a file in the way", &Recorder::callback, underFile.c_str(), YVIM_ERR_DIRECTORY},
        {"no callback", nullptr, nested.c_str(), YVIM_ERR_BAD_ARGUMENT},
        {"no path", &Recorder::callback, nullptr, YVIM_ERR_BAD_ARGUMENT},
        {"empty path", &Recorder::callback, "", YVIM_ERR_BAD_ARGUMENT},
    };
    // A failed Init must leave the library uninitialised: both a command and a Release afterwards
    // report that there is nothing running.
    for (const Case& c : failures) {
        EXPECT_EQ(YVIM_Init(c.callback, &recorder, 1, c.path, 0, 0), c.result) << c.what;
        EXPECT_EQ(send(0x19021), YVIM_ERR_NOT_INIT) << c.what;
        EXPECT_EQ(YVIM_Release(), YVIM_ERR_NOT_INIT) << c.what;
    }

    // The ordered failure is used up by one Init. The same arguments succeed right after it.
    control::failNextInit(YVIM_ERR_FAILED);
    EXPECT_EQ(YVIM_Init(&Recorder::callback, &recorder, 1, nested.c_str(), 0, 0), YVIM_ERR_FAILED);
    EXPECT_FALSE(std::filesystem::exists(nested)) << "a failed Init makes nothing";

    // None of the three levels a/b/c exists yet, so Init has to create the parents too.
    EXPECT_EQ(YVIM_Init(&Recorder::callback, &recorder, 1, nested.c_str(), 0, 0), YVIM_OK);
    EXPECT_TRUE(std::filesystem::is_directory(nested));
    // A refused second Init is not counted: one Release ends the run and the next one already
    // reports YVIM_ERR_NOT_INIT.
    EXPECT_EQ(YVIM_Init(&Recorder::callback, &recorder, 1, nested.c_str(), 0, 0), YVIM_ERR_ALREADY_INIT);
    EXPECT_EQ(YVIM_Release(), YVIM_OK);
    EXPECT_EQ(YVIM_Release(), YVIM_ERR_NOT_INIT);
    EXPECT_EQ(YVIM_Init(&Recorder::callback, &recorder, 1, nested.c_str(), 0, 0), YVIM_OK) << "again after Release";
    EXPECT_EQ(YVIM_Release(), YVIM_OK);
    std::filesystem::remove_all(dir);
}

using VoiceLibraryRunning = ServiceTest;

TEST_F(VoiceLibraryRunning, SendCmdConsumesTheParserWhateverItsResult) {
    // The refusal holds for one command, so the order of the rows matters: the first uses it up
    // and the second, with the same id, is accepted.
    control::refuseCommand(0x19021, YVIM_ERR_REFUSED);
    struct Case {
        const char* what;
        uint32_t moduleType;
        uint32_t cmdId;
        int result;
    } cases[] = {
        {"refused once", 9, 0x19021, YVIM_ERR_REFUSED},
        {"accepted after the refusal", 9, 0x19021, YVIM_OK},
        {"unknown id", 9, 0x19099, YVIM_ERR_UNKNOWN_COMMAND},
        {"an answer id", 9, 0x19022, YVIM_ERR_UNKNOWN_COMMAND},
        {"wrong module", 1, 0x19021, YVIM_ERR_UNKNOWN_COMMAND},
        {"account command", 1, 0x11004, YVIM_OK},
    };
    // Each row makes its own parser, because SendCmd takes it over whether it accepts the command
    // or not. An id has to match its module as well: 0x19021 is known to module 9 but not to
    // module 1.
    for (const Case& c : cases) {
        EXPECT_EQ(YVIM_SendCmd(c.moduleType, c.cmdId, control::makeParser({Field::u32(1, 5)})), c.result) << c.what;
    }
    EXPECT_EQ(YVIM_SendCmd(9, 0x19021, nullptr), YVIM_ERR_BAD_ARGUMENT);
    ASSERT_TRUE(control::waitIdle());

    auto commands = control::takeReceivedCommands();
    // Of the six rows only the second and the last were accepted. Taking the log also empties it,
    // as the last check of this block shows.
    ASSERT_EQ(commands.size(), 2u) << "only accepted commands are logged";
    EXPECT_EQ(commands[0].cmdId, 0x19021u);
    EXPECT_EQ(commands[0].moduleType, 9u);
    EXPECT_EQ(commands[0].fields, (Fields{Field::u32(1, 5)}));
    EXPECT_EQ(commands[1].cmdId, 0x11004u);
    EXPECT_TRUE(control::takeReceivedCommands().empty());

    // Released early to cover one more case: send() still makes a parser for a library that is not
    // running, and that parser must be consumed too.
    YVIM_Release();
    EXPECT_EQ(send(0x19021), YVIM_ERR_NOT_INIT);
    // TearDown checks that no parser is left alive.
}

TEST_F(VoiceLibraryRunning, AnswersInjectedFromManyThreadsAllArriveAndAreCounted) {
    constexpr int kThreads = 4;
    constexpr int kEach = 200;
    uint64_t before = control::callbackCount();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kEach; ++i) {
                // The id carries the thread's number and field 1 its running count, so the order
                // within each thread can be checked however the threads interleave.
                EXPECT_TRUE(control::injectAnswer(0x30000 + t, {Field::u32(1, i), Field::str(2, "any")}));
            }
        });
    }
    // One ordinary command runs amid the injections, so the service's own answer mixes with the
    // injected ones. The expected total is 4 * 200 + 1 = 801.
    send(0x19021);
    for (auto& thread : threads) {
        thread.join();
    }
    ASSERT_TRUE(control::waitIdle());
    auto answers = take();
    ASSERT_EQ(answers.size(), size_t{kThreads * kEach + 1});
    EXPECT_EQ(control::callbackCount() - before, answers.size());
    // next[t] is the count expected from thread t. Together with the total, a lost, repeated or
    // swapped answer would show up here.
    std::vector<int> next(kThreads, 0);
    for (const Answer& answer : answers) {
        if (answer.cmdId == 0x19022) {
            continue;
        }
        int thread = static_cast<int>(answer.cmdId - 0x30000);
        EXPECT_EQ(answer.number(1), static_cast<uint32_t>(next[thread]++)) << "in order per thread";
    }

    YVIM_Release();
    EXPECT_FALSE(control::injectAnswer(0x19022, {}));
    EXPECT_TRUE(take().empty());
}

TEST_F(VoiceLibraryRunning, ReleaseFromInsideAnAnswerStopsEveryCallback) {
    std::atomic<int> releases{0};
    std::promise<void> releasedInside;
    m_recorder.inside = [&](const Answer& answer) {
        // Only a volume notice triggers the release. The flow answer 0x19022, which arrives
        // earlier, has to pass through without ending the run.
        if (answer.cmdId == 0x19015) {
            EXPECT_EQ(YVIM_Release(), YVIM_OK);
            // A promise may be set only once and throws on a second try. With the counter, an
            // unwanted further notice appears as a wrong count below instead of an exception
            // inside the callback.
            if (releases++ == 0) {
                releasedInside.set_value();
            }
        }
    };
    send(0x19000, {Field::str(1, path("r.amr")), Field::str(2, "e"), Field::u8(3, 0)});
    send(0x19021);
    ASSERT_TRUE(control::waitIdle());
    // Drops the flow answer, so the later count covers volume notices alone.
    take();
    // The first volume notice releases the library on the service's own thread; the notices due after it
    // never come.
    control::advanceClock(1000);
    // The limit turns a release that never happens into a failure rather than a hang.
    ASSERT_EQ(releasedInside.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    control::advanceClock(1000);
    auto answers = take();
    // The one answer is the notice that released the library. A recording left running would have
    // sent several more in these two seconds.
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(releases.load(), 1);
    EXPECT_EQ(send(0x19001), YVIM_ERR_NOT_INIT);
    EXPECT_FALSE(control::injectAnswer(0x19022, {}));

    // The hook refers to local variables of this test. It is cleared before the library runs
    // again, so no later answer can reach them after the test body has ended.
    m_recorder.inside = nullptr;
    // The same recorder and data directory serve a second run, which TearDown releases.
    ASSERT_EQ(YVIM_Init(&Recorder::callback, &m_recorder, 1, m_data.c_str(), 0, 0), YVIM_OK);
    auto flow = exchange(0x19021);
    ASSERT_EQ(flow.size(), 1u) << "a new run answers";
}

TEST_F(VoiceLibraryRunning, ReleaseWaitsForCallbacksInProgressOnOtherThreads) {
    std::promise<void> entered;
    std::promise<void> proceed;
    std::shared_future<void> mayProceed = proceed.get_future().share();
    std::atomic<bool> callbackDone{false};
    // The callback announces that it has begun and then waits until the test lets it go on.
    // callbackDone is its last step, so Release must not return before that flag is set.
    m_recorder.inside = [&](const Answer& answer) {
        if (answer.cmdId == 0x40000) {
            entered.set_value();
            mayProceed.wait();
            callbackDone = true;
        }
    };
    std::thread injector([] { EXPECT_TRUE(control::injectAnswer(0x40000, {})); });
    // Release may start only once the callback is inside. Otherwise it could win the race, and the
    // injection would be refused.
    entered.get_future().wait();

    std::atomic<bool> released{false};
    std::thread releaser([&] {
        YVIM_Release();
        // Checked on the releasing thread directly after Release returns, so nothing else can have
        // given the callback extra time to finish.
        EXPECT_TRUE(callbackDone.load()) << "Release returned while a callback ran";
        EXPECT_EQ(control::liveParsers(), m_parsersBefore) << "the callback's parser outlived Release";
        released = true;
    });
    // Gives the other thread time to enter Release. It must then still be blocked, yet already
    // refuse new injections.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(released.load());
    EXPECT_FALSE(control::injectAnswer(0x40001, {})) << "no new callback once Release began";
    // Only now can the callback finish, and Release after it. Both threads are joined before the
    // locals they use go out of scope.
    proceed.set_value();
    releaser.join();
    injector.join();
    EXPECT_TRUE(released.load());
}

TEST_F(VoiceLibraryRunning, ReleaseFromInsideAnInjectedAnswer) {
    // Release is called here with the caller's own callback still on the stack. Waiting for every
    // callback to end, this one included, would be a deadlock.
    m_recorder.inside = [](const Answer& answer) {
        if (answer.cmdId == 0x40000) {
            EXPECT_EQ(YVIM_Release(), YVIM_OK);
            EXPECT_FALSE(control::injectAnswer(0x40001, {}));
        }
    };
    send(0x19000, {Field::str(1, path("r.amr")), Field::str(2, "e"), Field::u8(3, 0)});
    ASSERT_TRUE(control::waitIdle());
    // Joining at once makes sure the release is over before the clock moves. The injection itself
    // still counts as delivered, though the library is stopped by the time it returns.
    std::thread([] { EXPECT_TRUE(control::injectAnswer(0x40000, {})); }).join();
    // The recording begun above would send volume notices in this second. Only the injected answer
    // may be recorded.
    EXPECT_TRUE(control::advanceClock(1000));
    auto answers = take();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].cmdId, 0x40000u);
}

TEST(VoiceLibrary, TimedWorkRunsOnTheMonotonicClockToo) {
    // This test does without the fixture because SetUp there switches to the test clock. After
    // reset() alone the service runs on real time.
    control::reset();
    Recorder recorder;
    auto dir = scratch("monotonic");
    std::string file = (dir / "short.amr").string();
    // Each 0x7C byte is a whole frame of 20 ms without speech data, so three of them make the 60
    // ms.
    std::ofstream(file, std::ios::binary) << "#!AMR\n" << std::string(3, '\x7C');
    ASSERT_EQ(YVIM_Init(&Recorder::callback, &recorder, 1, (dir / "data").string().c_str(), 0, 0), YVIM_OK);
    ASSERT_EQ(send(0x19003, {Field::str(1, ""), Field::str(2, file), Field::str(3, "e")}), YVIM_OK);
    // The 60 ms playback ends by itself; the bound only keeps a broken service from hanging the test.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool finished = false;
    while (!finished && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::lock_guard<std::mutex> lock(recorder.mutex);
        finished = !recorder.answers.empty();
    }
    EXPECT_TRUE(finished);
    EXPECT_EQ(YVIM_Release(), YVIM_OK);
    // Read without the lock: no callback can run once Release has returned.
    ASSERT_EQ(recorder.answers.size(), 1u);
    EXPECT_EQ(recorder.answers[0].cmdId, 0x19004u);
    EXPECT_EQ(recorder.answers[0].number(1), 0u);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace voicesdktest
