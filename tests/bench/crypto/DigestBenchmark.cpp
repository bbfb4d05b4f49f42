// MD5 and SHA-1 of a 1 MiB buffer: ours against OpenSSL's (through EVP, with the digest fetched once),
// reported as bytes per second so the two can be compared directly.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdint>
#include <vector>

#include "Classes/Common/crypto/Md5.h"
#include "Classes/Common/crypto/Sha1.h"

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

void BM_Md5(benchmark::State& state) {
    const auto& data = buffer();
    Md5Context context;
    for (auto _ : state) {
        benchmark::DoNotOptimize(context.md5Digest(data.data(), data.size()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * data.size());
}

void BM_Sha1(benchmark::State& state) {
    const auto& data = buffer();
    std::uint8_t digest[Sha1State::kDigestSize];
    for (auto _ : state) {
        sha1Digest(digest, data.data(), data.size());
        benchmark::DoNotOptimize(digest);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * data.size());
}

void runOpenSsl(benchmark::State& state, const char* name) {
    const auto& data = buffer();
    EVP_MD* md = EVP_MD_fetch(nullptr, name, nullptr);
    if (md == nullptr) {
        state.SkipWithError("digest not available");
        return;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    for (auto _ : state) {
        EVP_Digest(data.data(), data.size(), digest, &length, md, nullptr);
        benchmark::DoNotOptimize(digest);
        benchmark::ClobberMemory();
    }
    EVP_MD_free(md);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * data.size());
}

void BM_OpenSslMd5(benchmark::State& state) { runOpenSsl(state, "MD5"); }
void BM_OpenSslSha1(benchmark::State& state) { runOpenSsl(state, "SHA1"); }

}  // namespace

BENCHMARK(BM_Md5);
BENCHMARK(BM_OpenSslMd5);
BENCHMARK(BM_Sha1);
BENCHMARK(BM_OpenSslSha1);
