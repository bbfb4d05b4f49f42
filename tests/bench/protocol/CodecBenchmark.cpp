// The socket codec beside bare zlib on the same bytes in the same run: Encode against compress() and
// Decode against uncompress(), for payloads of 16 to 8184 bytes, text-like and random, under each flag
// set. Each operation starts from a fresh copy of its input, zlib's included, so the copy cancels out.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>

#include "Classes/Common/protocol/MsgCodec.h"
#include "tests/bench/protocol/PairedTiming.h"
#include "tests/unit/protocol/CodecTestSupport.h"

using namespace msgcodec;
using codectest::Bytes;

namespace {

constexpr uint8_t kFlagSets[] = {0, kFlagXor, kFlagSubstitution, kFlagCompression,
                                 kFlagXor | kFlagSubstitution | kFlagCompression};
constexpr int kBatch = 16;  // keeps the clock's own cost small beside the shortest operations

struct Case {
    Bytes payload;
    Bytes message;
    explicit Case(benchmark::State& state) {
        const size_t n = static_cast<size_t>(state.range(0));
        payload = state.range(1) == 0 ? codectest::TextLike(n) : codectest::RandomBytes(n);
        message = codectest::MakeMessage({0x2001, kFlagSets[state.range(2)], 8, 0}, payload);
    }
};

void Encode(benchmark::State& state) {
    const Case c(state);
    uint8_t buffer[kMaxReceivedMessage];
    uint8_t scratch[kScratchSize];
    codecbench::RunPaired(
        state, kBatch,
        [&] {
            std::memcpy(buffer, c.message.data(), c.message.size());
            benchmark::DoNotOptimize(msgcodec::Encode(buffer));
            benchmark::ClobberMemory();
        },
        [&] {
            std::memcpy(buffer, c.payload.data(), c.payload.size());
            uLongf n = sizeof scratch;
            benchmark::DoNotOptimize(compress(scratch, &n, buffer, static_cast<uLong>(c.payload.size())));
            benchmark::ClobberMemory();
        });
}

void Decode(benchmark::State& state) {
    const Case c(state);
    Bytes encoded = c.message;
    Bytes packed(compressBound(static_cast<uLong>(c.payload.size())));
    uLongf packedSize = packed.size();
    if (!msgcodec::Encode(encoded.data()) || compress(packed.data(), &packedSize, c.payload.data(),
                                                      static_cast<uLong>(c.payload.size())) != Z_OK) {
        state.SkipWithError("could not prepare the input");
        return;
    }
    encoded.resize(MessageLength(encoded.data()));
    uint8_t buffer[kMaxReceivedMessage + 64];
    uint8_t scratch[kScratchSize];
    codecbench::RunPaired(
        state, kBatch,
        [&] {
            std::memcpy(buffer, encoded.data(), encoded.size());
            benchmark::DoNotOptimize(msgcodec::Decode(buffer, kMaxReceivedMessage));
            benchmark::ClobberMemory();
        },
        [&] {
            std::memcpy(buffer, packed.data(), packedSize);
            uLongf n = sizeof scratch;
            benchmark::DoNotOptimize(uncompress(scratch, &n, buffer, packedSize));
            benchmark::ClobberMemory();
        });
}

// Arguments: payload size, kind (0 text-like, 1 random), flag set (index into kFlagSets: none, XOR,
// substitution, compression, all three).
void CodecArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"size", "random", "flags"})
        ->ArgsProduct({{16, 64, 256, 1024, 4096, 8184}, {0, 1}, {0, 1, 2, 3, 4}})
        ->UseManualTime();
}

}  // namespace

BENCHMARK(Encode)->Apply(CodecArgs);
BENCHMARK(Decode)->Apply(CodecArgs);
