// The engine downloader against the loopback server: what ends well and what fails with which code, where
// and when the handlers run (main thread, never inside createDownloadDataTask, one progress per task per
// frame, nothing after a task's end or the downloader's end, slow end handlers spread over frames), the
// limits (transfers at once, body size, stall), and a process that exits with transfers running.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/Scheduler.h"
#include "platform/engine/network/Downloader.h"
#include "platform/os/TlsSettings.h"
#include "tests/support/HttpTestServer.h"

namespace {

using cocos2d::network::DownloadTask;
using cocos2d::network::Downloader;
using cocos2d::network::DownloaderSettings;

// What the handlers reported for one task. A count above 1 means the task ended twice. Looking up
// an unknown identifier in the recorder's map with [] inserts a default End, which then counts as
// an ended task, so tests index the map after waiting.
struct End {
    bool succeeded = false;
    int code = 0;
    std::string text;
    std::vector<unsigned char> data;
    unsigned frame = 0;
    int count = 0;
};

// Index 250 must hold 250 and index 251 must hold 0. An empty vector passes, so callers check the
// size as well.
bool isPattern(const std::vector<unsigned char>& data) {
    for (size_t i = 0; i < data.size(); ++i) {
        if (data[i] != i % 251) return false;
    }
    return true;
}

// Linux lists one directory entry per thread of the process here, besides "." and "..", which the
// dot test leaves out: ".", "..", "71", "72" gives 2. The result is 0 when the directory cannot be
// opened.
int threadCount() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
        closedir(dir);
    }
    return count;
}

// A downloader on the test's own scheduler, recording every report by identifier.
class Recorder {
public:
    explicit Recorder(const DownloaderSettings& settings = {}) { make(settings); }

    // The handlers capture this recorder by address, so it has to stay where it is while the
    // downloader lives. They do the per-report checks themselves, which means every test that uses
    // a Recorder also checks the thread and the progress rules.
    void make(const DownloaderSettings& settings) {
        downloader = std::make_unique<Downloader>(settings, &scheduler);
        downloader->taskProgressCallback = [this](const DownloadTask& task, int64_t, int64_t received,
                                                  int64_t expected) {
            check(task);
            auto& seen = progress[task.identifier];
            // The entries are pairs of frame and bytes received, so a last entry with the current
            // frame means a second report within one update.
            EXPECT_TRUE(seen.empty() || seen.back().first != frame)
                << "two progress reports in one frame for " << task.identifier;
            // count() is used because ends[...] would insert an entry and make runUntilEnded
            // believe the task had ended.
            EXPECT_EQ(ends.count(task.identifier), 0u) << "progress after the end of " << task.identifier;
            seen.emplace_back(frame, received);
            lastExpected[task.identifier] = expected;
        };
        downloader->dataTaskSuccessCallback = [this](const DownloadTask& task, std::vector<unsigned char>& data) {
            check(task);
            End& end = ends[task.identifier];
            end.succeeded = true;
            // Swapping takes the body over without copying it; the handler receives the vector by
            // non-const reference for this.
            end.data.swap(data);
            end.frame = frame;
            ++end.count;
            // Runs last, once the record is complete, because the hook may destroy the downloader
            // that owns this callback.
            if (onEnd) onEnd(task);
        };
        downloader->taskErrorCallback = [this](const DownloadTask& task, int code, int, const std::string& text) {
            check(task);
            End& end = ends[task.identifier];
            end.code = code;
            end.text = text;
            end.frame = frame;
            ++end.count;
            if (onEnd) onEnd(task);
        };
    }

    // The flag is raised just around the creating call, so check() notices a handler that runs
    // synchronously inside it. The id is the key of all the maps, so a test must not use one twice
    // if it wants to tell the tasks apart.
    void start(const std::string& url, const std::string& id) {
        inCreate = true;
        auto task = downloader->createDownloadDataTask(url, id);
        inCreate = false;
        EXPECT_EQ(task->requestURL, url);
        EXPECT_EQ(task->identifier, id);
        startFrame[id] = frame;
    }

    void runFrame() {
        // Counted before the update, so reports from the first update carry frame 1 while a task
        // started before it has start frame 0.
        ++frame;
        scheduler.update(1.0f / 60);
    }

    // Runs frames until `count` tasks have ended (or ten seconds passed).
    bool runUntilEnded(size_t count, int limitMs = 10000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        // The size counts distinct identifiers, so a second end of the same task does not shorten
        // the wait; tests look at End::count for that. The short sleep gives the transfers time
        // between frames.
        while (ends.size() < count && std::chrono::steady_clock::now() < until) {
            runFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return ends.size() >= count;
    }

    // The expected thread is the one that constructed the recorder, so construct it on the thread
    // that runs the frames.
    void check(const DownloadTask&) {
        EXPECT_EQ(std::this_thread::get_id(), mainThread) << "a handler ran off the main thread";
        EXPECT_FALSE(inCreate) << "a handler ran inside createDownloadDataTask";
    }

    // Declared before the downloader, which holds its address, so that it is destroyed after it.
    cocos2d::Scheduler scheduler;
    std::unique_ptr<Downloader> downloader;
    std::map<std::string, End> ends;
    std::map<std::string, std::vector<std::pair<unsigned, int64_t>>> progress;
    // The expected size given by the latest progress report; 0 is what the tests expect when the
    // server announced no length.
    std::map<std::string, int64_t> lastExpected;
    std::map<std::string, unsigned> startFrame;
    std::function<void(const DownloadTask&)> onEnd;
    unsigned frame = 0;
    bool inCreate = false;
    std::thread::id mainThread = std::this_thread::get_id();
};

// Each test gets its own server. The CA file is set through a free function and not on a
// downloader, so it would outlast the test; TearDown therefore sets it again after each one.
class EngineDownloaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.started());
        hostos::setTlsCaFile(HttpTestServer::caFile());
    }
    void TearDown() override { hostos::setTlsCaFile(""); }

    HttpTestServer server;
};

// Covers the ways a body can be delimited (announced length, no length, chunks), an empty one, one
// behind redirects and one over TLS. All transfers run together, and the path doubles as the
// identifier.
TEST_F(EngineDownloaderTest, BodiesArriveWhole) {
    struct Case {
        std::string path;
        size_t size;
    };
    // The target of the redirect chain is percent-encoded: %3F and %3D stand for "?" and "=", so
    // that its query is not read as part of the outer one.
    const std::vector<Case> cases = {
        {"/empty", 0},
        {"/bytes?size=1", 1},
        {"/bytes?size=300000", 300000},
        {"/bytes?size=200000&nolength=1", 200000},
        {"/bytes?size=70000&chunked=1", 70000},
        {"/chain/3?end=/bytes%3Fsize%3D5000", 5000},
    };
    Recorder recorder;
    for (const Case& row : cases) recorder.start(server.url(row.path), row.path);
    recorder.start(server.tlsUrl("/bytes?size=40000"), "tls");
    // One more than the table, for the TLS task, which has its own server address.
    ASSERT_TRUE(recorder.runUntilEnded(cases.size() + 1));
    for (const Case& row : cases) {
        const End& end = recorder.ends[row.path];
        EXPECT_TRUE(end.succeeded) << row.path << ": " << end.code << " " << end.text;
        EXPECT_EQ(end.data.size(), row.size) << row.path;
        EXPECT_TRUE(isPattern(end.data)) << row.path;
        EXPECT_EQ(end.count, 1);
    }
    EXPECT_TRUE(recorder.ends["tls"].succeeded) << recorder.ends["tls"].text;
    EXPECT_EQ(recorder.ends["tls"].data.size(), 40000u);
    // Progress counts the body's bytes and names the announced size; none for an empty body.
    EXPECT_TRUE(recorder.progress["/empty"].empty());
    // Fatal on purpose: back() on an empty vector in the next check would be undefined behavior.
    ASSERT_FALSE(recorder.progress["/bytes?size=300000"].empty());
    EXPECT_EQ(recorder.progress["/bytes?size=300000"].back().second, 300000);
    EXPECT_EQ(recorder.lastExpected["/bytes?size=300000"], 300000);
    EXPECT_EQ(recorder.lastExpected["/bytes?size=200000&nolength=1"], 0);
}

// An HTTP status that ends a transfer is reported as the code itself with the text "HTTP
// <status>", while failures of the transfer have small codes, such as 7 for the refused
// connection. A redirect without a location cannot be followed and so ends with its own 302.
TEST_F(EngineDownloaderTest, FailuresCarryTheirCodeAndText) {
    // A plain http address, used as the target of a redirect from the TLS server. That step down
    // has to fail with code 1, the same code as the file and ftp addresses.
    const std::string plainBytes = server.url("/bytes?size=10");
    struct Case {
        std::string id;
        std::string url;
        int code;
        std::string text;  // expected text, or "" for any non-empty text
    };
    const std::vector<Case> cases = {
        {"404", server.url("/status/404?body=missing"), 404, "HTTP 404"},
        {"500", server.url("/status/500"), 500, "HTTP 500"},
        {"redirect without location", server.url("/redirect/302?to=x&nolocation=1"), 302, "HTTP 302"},
        {"refused", "http://127.0.0.1:1/", 7, ""},
        {"truncated", server.url("/truncated?length=100000"), 18, ""},
        {"loop", server.url("/loop"), 47, ""},
        {"file", "file:///etc/hostname", 1, ""},
        {"ftp", "ftp://127.0.0.1/x", 1, ""},
        {"empty url", "", 3, ""},
        {"wrong host", server.otherNameUrl("/bytes?size=10"), 60, ""},
        {"https to http", server.tlsUrl("/redirect/302?to=" + plainBytes), 1, ""},
    };
    Recorder recorder;
    for (const Case& row : cases) recorder.start(row.url, row.id);
    ASSERT_TRUE(recorder.runUntilEnded(cases.size()));
    for (const Case& row : cases) {
        const End& end = recorder.ends[row.id];
        EXPECT_FALSE(end.succeeded) << row.id;
        EXPECT_EQ(end.code, row.code) << row.id << ": " << end.text;
        if (row.text.empty()) {
            EXPECT_FALSE(end.text.empty()) << row.id;
        } else {
            EXPECT_EQ(end.text, row.text) << row.id;
        }
        // The truncated body may report progress because part of it arrives before the connection
        // breaks. The others must not, not even the 404, whose response has a body of its own.
        EXPECT_TRUE(recorder.progress[row.id].empty() || row.id == "truncated") << row.id;
    }
}

TEST_F(EngineDownloaderTest, ServerOfAnUnknownCaIsRefused) {
    // Replaces the CA file chosen in SetUp before the downloader exists. The server's certificate
    // then has no known issuer, and the code is 60, as for a wrong host name.
    hostos::setTlsCaFile(HttpTestServer::strangerCaFile());
    Recorder recorder;
    recorder.start(server.tlsUrl("/bytes?size=10"), "stranger");
    ASSERT_TRUE(recorder.runUntilEnded(1));
    EXPECT_FALSE(recorder.ends["stranger"].succeeded);
    EXPECT_EQ(recorder.ends["stranger"].code, 60) << recorder.ends["stranger"].text;
}

// The size limit is inclusive: 4096 bytes pass and 4097 fail with 63. Without an announced length
// the excess can be noticed only while the bytes arrive, so that path has its own row.
TEST_F(EngineDownloaderTest, LimitsOfBodySizeAndSilence) {
    DownloaderSettings settings;
    settings.maxBodyBytes = 4096;
    settings.stallTimeoutSeconds = 1;
    Recorder recorder(settings);
    recorder.start(server.url("/bytes?size=4096"), "at limit");
    recorder.start(server.url("/bytes?size=4097"), "announced");
    recorder.start(server.url("/bytes?size=100000&nolength=1"), "unannounced");
    // No body byte is sent and the key is not released here, so the one-second stall limit has to
    // end this transfer, well within the ten seconds of the wait.
    recorder.start(server.url("/hold?key=never&size=1000&send=0"), "stalled");
    ASSERT_TRUE(recorder.runUntilEnded(4));
    EXPECT_TRUE(recorder.ends["at limit"].succeeded);
    for (const char* id : {"announced", "unannounced"}) {
        EXPECT_EQ(recorder.ends[id].code, 63) << id << ": " << recorder.ends[id].text;
        EXPECT_TRUE(recorder.ends[id].data.empty());
    }
    EXPECT_EQ(recorder.ends["stalled"].code, 28) << recorder.ends["stalled"].text;
}

// The rules in the name are checked by the recorder's progress handler. This test supplies the
// load: the slow body comes in 300000 / 20000 = 15 pieces about 20 ms apart, spread over many
// frames, which is why more than three reports are expected.
TEST_F(EngineDownloaderTest, ProgressComesOncePerFrameAndNeverAfterTheEnd) {
    Recorder recorder;
    recorder.start(server.url("/slow?size=300000&piece=20000&delay=20"), "slow");
    recorder.start(server.url("/bytes?size=2000000"), "fast");
    ASSERT_TRUE(recorder.runUntilEnded(2));
    EXPECT_GT(recorder.progress["slow"].size(), 3u);
    EXPECT_EQ(recorder.progress["slow"].back().second, 300000);
    for (const auto& [id, seen] : recorder.progress) {
        // Strictly greater: a report that brings no new bytes fails as well.
        for (size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i].second, seen[i - 1].second) << id;
    }
}

TEST_F(EngineDownloaderTest, ATaskThatCannotStartFailsAtALaterFrame) {
    Recorder recorder;
    recorder.runFrame();
    // The length is given explicitly because construction from a plain literal would stop at the
    // NUL after 18 characters; 20 keeps the NUL and the "b".
    recorder.start(std::string("http://127.0.0.1/a\0b", 20), "nul");
    ASSERT_TRUE(recorder.runUntilEnded(1));
    EXPECT_EQ(recorder.ends["nul"].code, 3);
    // The task starts in frame 1, so its end must come in frame 3 or later, not in the very next
    // frame.
    EXPECT_GT(recorder.ends["nul"].frame, recorder.startFrame["nul"] + 1);
}

TEST_F(EngineDownloaderTest, DestructionStopsEveryTransferAtOnce) {
    Recorder recorder;
    // The server sends 100 bytes and then holds each response, so all three transfers are still
    // open when the downloader goes.
    for (int i = 0; i < 3; ++i) recorder.start(server.url("/hold?key=held&size=100000&send=100"), std::to_string(i));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (server.connections() < 3 && std::chrono::steady_clock::now() < until) recorder.runFrame();
    ASSERT_EQ(server.connections(), 3);
    // Destroyed before the key is released, so the transfers cannot have finished normally. The
    // frames that follow would deliver any report left behind.
    recorder.downloader.reset();
    for (int i = 0; i < 5; ++i) recorder.runFrame();
    server.release("held");
    EXPECT_TRUE(recorder.ends.empty());
    // The server may notice the closed connections a little later, so it gets up to 500 * 10 ms =
    // 5 seconds.
    for (int waited = 0; waited < 500 && server.connections() != 0; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(server.connections(), 0);
}

// Five ends are waiting when the first handler destroys the downloader. The other four must be
// dropped, both in the rest of that update and in the next frame, where the scheduler must no
// longer call the destroyed object.
TEST_F(EngineDownloaderTest, AHandlerMayDestroyTheDownloader) {
    Recorder recorder;
    recorder.onEnd = [&recorder](const DownloadTask&) { recorder.downloader.reset(); };
    for (int i = 0; i < 5; ++i) recorder.start(server.url("/empty"), std::to_string(i));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // all five end before the next frame
    recorder.runFrame();
    EXPECT_EQ(recorder.ends.size(), 1u);
    EXPECT_EQ(recorder.downloader, nullptr);
    recorder.runFrame();
    EXPECT_EQ(recorder.ends.size(), 1u);
}

TEST_F(EngineDownloaderTest, SlowEndHandlersSpreadOverFrames) {
    Recorder recorder;  // the default budget: 8 ms of end handlers per frame
    recorder.onEnd = [](const DownloadTask&) { std::this_thread::sleep_for(std::chrono::milliseconds(5)); };
    for (int i = 0; i < 10; ++i) recorder.start(server.url("/empty"), std::to_string(i));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // all ten have ended on the worker
    recorder.runFrame();
    EXPECT_GE(recorder.ends.size(), 1u);
    // With handlers of 5 ms, the first leaves part of the 8 ms budget and the second uses it up at
    // 10 ms, so about two run per frame. The bounds leave room for timing.
    EXPECT_LE(recorder.ends.size(), 3u);
    ASSERT_TRUE(recorder.runUntilEnded(10));
    for (const auto& [id, end] : recorder.ends) EXPECT_EQ(end.count, 1) << id;
}

TEST_F(EngineDownloaderTest, ManyTasksStayWithinTheSettings) {
    DownloaderSettings settings;
    settings.maxConcurrentTransfers = 4;
    // Taken before the downloader exists, so that the later limit allows it one additional thread
    // for all 50 tasks.
    const int threadsBefore = threadCount();
    Recorder recorder(settings);
    for (int i = 0; i < 50; ++i) {
        recorder.start(server.url("/slow?size=20000&piece=5000&delay=5&n=" + std::to_string(i)), std::to_string(i));
    }
    int mostConnections = 0;
    int mostThreads = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Has its own loop instead of runUntilEnded because connections and threads are sampled after
    // each frame. It does not sleep, so that short peaks are less likely to be missed.
    while (recorder.ends.size() < 50 && std::chrono::steady_clock::now() < until) {
        recorder.runFrame();
        mostConnections = std::max(mostConnections, server.connections());
        mostThreads = std::max(mostThreads, threadCount());
    }
    ASSERT_EQ(recorder.ends.size(), 50u);
    for (const auto& [id, end] : recorder.ends) {
        EXPECT_TRUE(end.succeeded) << id << ": " << end.text;
        EXPECT_EQ(end.count, 1) << id;
    }
    EXPECT_LE(mostConnections, 4);
    // Shows that the sampling saw transfers at all; otherwise the upper limit would hold
    // trivially.
    EXPECT_GE(mostConnections, 1);
    EXPECT_LE(mostThreads, threadsBefore + 1);
}

TEST_F(EngineDownloaderTest, ProcessExitsWithTransfersRunning) {
    // In this style the child process runs the test binary anew instead of continuing a fork of a
    // process with threads. It repeats SetUp and so has its own server and address.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string url = server.url("/hold?key=exit&size=100000&send=100");
    EXPECT_EXIT(
        {
            cocos2d::Scheduler scheduler;
            // Never destroyed, like the script-facing downloader.
            auto* downloader = new Downloader(DownloaderSettings{}, &scheduler);
            for (int i = 0; i < 3; ++i) downloader->createDownloadDataTask(url, "exit");
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
