// HTTP transfers on the loopback test server. (1) A 200 MiB body into a file, driven by back-to-back
// CClientSocket::update calls, against the curl tool (curl -o, same server, same directory) in
// alternating runs: the ratio is our throughput over curl's. (2) The same body at one update per 1/60 s,
// as a game frame loop drives it. (3) The cost of one update with 0, 1 and 32 transfers registered, idle
// (headers received, body held back by the server) and streaming (a body that never ends, of a status
// whose body the transfer drops, so that storage is not what is measured).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Classes/Common/net/ClientSocket.h"
#include "Classes/Common/net/HttpClient.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TempDirectory.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int64_t kLargeBody = 200ll << 20;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

HttpTestServer& server() { return HttpTestServer::shared(); }

bool runCurl(const std::string& arguments) {
    const std::string command = "curl -s -S --fail --no-progress-meter " + arguments + " > /dev/null";
    return std::system(command.c_str()) == 0;
}

// Downloads url into path, one update per frameInterval (zero: back to back). Seconds, or -1 on failure.
double downloadWithHost(const std::string& url, const std::string& path, std::chrono::microseconds frameInterval) {
    CHttpClient client;
    bool ok = false;
    client.setCallback([&](CHttpClient*) { ok = true; }, {}, {}, {});
    const Clock::time_point start = Clock::now();
    if (!client.StartDownload(url, path, "", false)) return -1;
    while (client.IsActive()) {
        const Clock::time_point frame = Clock::now();
        CClientSocket::update(frameInterval.count() / 1e6f);
        if (frameInterval.count() > 0) std::this_thread::sleep_until(frame + frameInterval);
    }
    const double seconds = secondsSince(start);
    return ok && std::filesystem::file_size(path) == std::uintmax_t(kLargeBody) ? seconds : -1;
}

std::string largeUrl() { return server().url("/file?size=" + std::to_string(kLargeBody)); }

void BM_LargeBodyIntoAFileAgainstCurl(benchmark::State& state) {
    testfs::TempDirectory dir;
    runCurl("-o '" + dir / "warm" + "' '" + largeUrl() + "'");  // the server makes its file on first use
    double hostSeconds = 0, curlSeconds = 0;
    for (auto _ : state) {
        const double host = downloadWithHost(largeUrl(), dir / "host.bin", std::chrono::microseconds(0));
        const Clock::time_point curlStart = Clock::now();
        const bool curlOk = runCurl("-o '" + dir / "curl.bin" + "' '" + largeUrl() + "'");
        const double curl = secondsSince(curlStart);
        if (host < 0 || !curlOk) {
            state.SkipWithError(host < 0 ? "the host's download failed" : "curl failed");
            break;
        }
        hostSeconds += host;
        curlSeconds += curl;
        state.SetIterationTime(host + curl);
    }
    const double mebibytes = static_cast<double>(kLargeBody) / (1 << 20) * static_cast<double>(state.iterations());
    state.counters["host_MiB_per_s"] = hostSeconds > 0 ? mebibytes / hostSeconds : 0;
    state.counters["curl_MiB_per_s"] = curlSeconds > 0 ? mebibytes / curlSeconds : 0;
    state.counters["throughput_ratio"] = hostSeconds > 0 ? curlSeconds / hostSeconds : 0;
}
BENCHMARK(BM_LargeBodyIntoAFileAgainstCurl)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LargeBodyAtSixtyUpdatesPerSecond(benchmark::State& state) {
    testfs::TempDirectory dir;
    double seconds = 0;
    for (auto _ : state) {
        const double host = downloadWithHost(largeUrl(), dir / "host.bin", std::chrono::microseconds(16667));
        if (host < 0) {
            state.SkipWithError("the host's download failed");
            break;
        }
        seconds += host;
        state.SetIterationTime(host);
    }
    const double mebibytes = static_cast<double>(kLargeBody) / (1 << 20) * static_cast<double>(state.iterations());
    state.counters["host_MiB_per_s"] = seconds > 0 ? mebibytes / seconds : 0;
}
BENCHMARK(BM_LargeBodyAtSixtyUpdatesPerSecond)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// state.range(0) transfers; state.range(1): 0 idle, 1 streaming.
void BM_UpdateCost(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const bool streaming = state.range(1) != 0;
    std::vector<std::unique_ptr<CHttpClient>> clients;
    int sized = 0;
    for (int i = 0; i < count; ++i) {
        clients.push_back(std::make_unique<CHttpClient>());
        clients.back()->setCallback({}, {}, {}, [&](CHttpClient*, unsigned) { ++sized; });
        const std::string path = streaming ? "/bytes?status=299&size=" + std::to_string(1ll << 40)
                                           : "/hold?key=bench-never&size=1000";
        clients.back()->StartDownload(server().url(path), "", "", false);
    }
    // Every transfer has its headers before the measurement starts.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
    while (sized < count && Clock::now() < deadline) CClientSocket::update(0.016f);
    if (sized < count) state.SkipWithError("the transfers did not start");
    auto received = [&] {
        int64_t total = 0;
        for (const auto& client : clients) total += static_cast<uint32_t>(client->GetCompleteSize());
        return total;
    };
    const int64_t before = received();
    for (auto _ : state) CClientSocket::update(0.016f);
    // Wraps of the 32-bit counts are not expected within a run of a few seconds.
    state.counters["bytes_per_update"] =
        benchmark::Counter(static_cast<double>(received() - before) / static_cast<double>(state.iterations()));
    clients.clear();
}
BENCHMARK(BM_UpdateCost)
    ->ArgsProduct({{0, 1, 32}, {0, 1}})
    ->ArgNames({"transfers", "streaming"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
