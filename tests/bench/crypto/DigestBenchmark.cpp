// MD5 and SHA-1 of a 1 MiB buffer against OpenSSL's (through EVP, with the digest fetched once, as
// `openssl speed -evp` does). Each benchmark alternates one digest of ours with one of OpenSSL's, so
// both see the machine at the same moment; the counters give both speeds and ours as a ratio of OpenSSL's
// (above 1: ours is faster). SHA-1 runs once on the path chosen from the processor's features and once
// forced to the portable path.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "Classes/Common/crypto/Md5.h"
#include "Classes/Common/crypto/Sha1.h"
#include "Classes/Common/crypto/Sha1Compress.h"

namespace {

const std::vector<std::uint8_t>& buffer() {
    static const std::vector<std::uint8_t> data = [] {
        std::vector<std::uint8_t> bytes(1 << 20);
        std::uint32_t state = 12345;
        for (auto& b : bytes) {
            state = state * 1103515245u + 12345u;
            b = static_cast<std::uint8_t>(state >> 24);
        }
        return bytes;
    }();
    return data;
}

template <typename Ours>
void againstOpenSsl(benchmark::State& state, const char* name, Ours ours) {
    using Clock = std::chrono::steady_clock;
    const auto& data = buffer();
    EVP_MD* md = EVP_MD_fetch(nullptr, name, nullptr);
    if (md == nullptr) {
        state.SkipWithError("digest not available");
        return;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    double oursSeconds = 0, theirsSeconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        ours(data);
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        EVP_Digest(data.data(), data.size(), digest, &length, md, nullptr);
        benchmark::DoNotOptimize(digest);
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        oursSeconds += std::chrono::duration<double>(t1 - t0).count();
        theirsSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    EVP_MD_free(md);
    const double bytes = static_cast<double>(state.iterations()) * static_cast<double>(data.size());
    state.counters["ours_MBps"] = bytes / oursSeconds / 1e6;
    state.counters["openssl_MBps"] = bytes / theirsSeconds / 1e6;
    state.counters["ratio"] = theirsSeconds / oursSeconds;
}

void BM_Md5VsOpenSsl(benchmark::State& state) {
    Md5Context context;
    againstOpenSsl(state, "MD5", [&context](const std::vector<std::uint8_t>& data) {
        benchmark::DoNotOptimize(context.md5Digest(data.data(), data.size()));
    });
}

void sha1VsOpenSsl(benchmark::State& state) {
    againstOpenSsl(state, "SHA1", [](const std::vector<std::uint8_t>& data) {
        std::uint8_t digest[Sha1State::kDigestSize];
        sha1Digest(digest, data.data(), data.size());
        benchmark::DoNotOptimize(digest);
    });
}

void BM_Sha1VsOpenSsl(benchmark::State& state) {
    if (!sha1::shaInstructionsAvailable()) {
        state.SetLabel("no SHA instructions: portable path");
    }
    sha1VsOpenSsl(state);
}

void BM_Sha1PortableVsOpenSsl(benchmark::State& state) {
    sha1::forcePath(sha1::Path::Portable);
    sha1VsOpenSsl(state);
    sha1::resetPath();
}

}  // namespace

BENCHMARK(BM_Md5VsOpenSsl);
BENCHMARK(BM_Sha1VsOpenSsl);
BENCHMARK(BM_Sha1PortableVsOpenSsl);
