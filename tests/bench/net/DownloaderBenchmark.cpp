// The file downloader against the curl tool on the same loopback server and directory, in alternating
// runs: a 200 MiB body into a file (throughput; the ratio is ours over curl's), and 100 small files at
// once (time to the last completion, and the longest frame meanwhile, beside curl --parallel with the
// same number of transfers at a time). Frames run every millisecond for the large body and at 60 per
// second for the small files, as a game would run them. Each run starts after a sync.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Classes/Common/net/DownloadFileSaver.h"
#include "Classes/Common/net/c_Downloader.h"
#include "platform/engine/Director.h"
#include "platform/engine/network/DownloaderSettings.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TempDirectory.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

HttpTestServer& server() {
    static HttpTestServer* instance = new HttpTestServer();
    return *instance;
}

bool runCurl(const std::string& arguments) {
    const std::string command = "curl -s -S --fail --no-progress-meter " + arguments + " > /dev/null";
    return std::system(command.c_str()) == 0;
}

// Downloads url into path through c_Downloader, running a frame every `frameInterval`; returns the
// seconds to the completion and the longest frame.
struct HostRun {
    double seconds = 0;
    double longestFrame = 0;
    int failures = 0;
};

HostRun downloadWithHost(const std::vector<std::pair<std::string, std::string>>& files,
                         std::chrono::microseconds frameInterval) {
    HostRun run;
    size_t ended = 0;
    const Clock::time_point start = Clock::now();
    for (const auto& [url, path] : files) {
        const std::string target = path;
        c_Downloader::getInstance()->download(
            url,
            [&run, &ended, target](downloader::DownloadInfo& info) {
                std::string reason;
                if (info.data() == nullptr ||
                    !downloader::saveDataToFile(target, info.data()->data(), info.data()->size(), &reason)) {
                    ++run.failures;
                }
                ++ended;
            },
            {});
    }
    cocos2d::Scheduler* scheduler = cocos2d::Director::getInstance()->getScheduler();
    while (ended < files.size()) {
        const Clock::time_point frame = Clock::now();
        scheduler->update(frameInterval.count() / 1e6f);
        run.longestFrame = std::max(run.longestFrame, secondsSince(frame));
        std::this_thread::sleep_until(frame + frameInterval);
    }
    run.seconds = secondsSince(start);
    return run;
}

// The sums of alternating runs: the host's download, then the curl tool's, each after a sync so that
// neither starts with the other's dirty pages waiting for the disk.
struct PairedTotals {
    double hostSeconds = 0;
    double curlSeconds = 0;
    double longestFrame = 0;
};

void runAlternately(benchmark::State& state, const std::function<HostRun()>& host, const std::string& curlArguments,
                    const std::function<bool()>& hostSucceeded, PairedTotals& totals) {
    for (auto _ : state) {
        ::sync();
        const HostRun run = host();
        if (run.failures != 0 || !hostSucceeded()) {
            state.SkipWithError("the host's download failed");
            return;
        }
        ::sync();
        const Clock::time_point curlStart = Clock::now();
        if (!runCurl(curlArguments)) {
            state.SkipWithError("curl failed");
            return;
        }
        const double curl = secondsSince(curlStart);
        totals.hostSeconds += run.seconds;
        totals.curlSeconds += curl;
        totals.longestFrame = std::max(totals.longestFrame, run.longestFrame);
        state.SetIterationTime(run.seconds + curl);
    }
}

void BM_LargeBodyIntoAFile(benchmark::State& state) {
    const std::int64_t size = 200ll << 20;
    const std::string url = server().url("/file?size=" + std::to_string(size));
    testfs::TempDirectory dir;
    // The server makes its file on the first request.
    runCurl("-o '" + dir / "warm" + "' '" + url + "'");
    PairedTotals totals;
    runAlternately(
        state, [&] { return downloadWithHost({{url, dir / "host.bin"}}, std::chrono::milliseconds(1)); },
        "-o '" + dir / "curl.bin" + "' '" + url + "'",
        [&] { return std::filesystem::file_size(dir / "host.bin") == std::uintmax_t(size); }, totals);
    const double runs = static_cast<double>(state.iterations());
    // The frame that saves the body: the file is written on the main thread.
    state.counters["host_longest_frame_ms"] = 1e3 * totals.longestFrame;
    const double mebibytes = static_cast<double>(size) / (1 << 20);
    state.counters["host_MiB_per_s"] = totals.hostSeconds > 0 ? mebibytes * runs / totals.hostSeconds : 0;
    state.counters["curl_MiB_per_s"] = totals.curlSeconds > 0 ? mebibytes * runs / totals.curlSeconds : 0;
    state.counters["throughput_ratio"] = totals.hostSeconds > 0 ? totals.curlSeconds / totals.hostSeconds : 0;
}
BENCHMARK(BM_LargeBodyIntoAFile)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_HundredSmallFiles(benchmark::State& state) {
    testfs::TempDirectory dir;
    std::vector<std::pair<std::string, std::string>> files;
    std::string curlArguments = "--parallel --parallel-max " +
                                std::to_string(cocos2d::network::DownloaderSettings{}.maxConcurrentTransfers);
    for (int i = 0; i < 100; ++i) {
        const std::string url = server().url("/bytes?size=20000&n=" + std::to_string(i));
        files.emplace_back(url, dir / ("host-" + std::to_string(i)));
        curlArguments += " -o '" + dir / ("curl-" + std::to_string(i)) + "' '" + url + "'";
    }
    PairedTotals totals;
    runAlternately(
        state, [&] { return downloadWithHost(files, std::chrono::microseconds(16667)); }, curlArguments,
        [] { return true; }, totals);
    const double runs = static_cast<double>(state.iterations());
    state.counters["host_last_completion_ms"] = 1e3 * totals.hostSeconds / runs;
    state.counters["curl_parallel_ms"] = 1e3 * totals.curlSeconds / runs;
    state.counters["time_ratio"] = totals.curlSeconds > 0 ? totals.hostSeconds / totals.curlSeconds : 0;
    state.counters["host_longest_frame_ms"] = 1e3 * totals.longestFrame;
}
BENCHMARK(BM_HundredSmallFiles)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
