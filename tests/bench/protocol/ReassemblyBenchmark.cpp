// Reassembly of a compressed, scrambled message of 8 KiB to 1 MiB from its fragments, in order and
// shuffled, beside the least any receiver must do with the same pieces: copy each into place and
// uncompress the whole (the baseline's pieces are not scrambled, so it does no unscrambling).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "Classes/Common/protocol/PacketReassembler.h"
#include "tests/bench/protocol/PairedTiming.h"
#include "tests/unit/protocol/CodecTestSupport.h"

using namespace msgcodec;
using codectest::Bytes;

namespace {

void Reassemble(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    const bool shuffled = state.range(1) != 0;
    // The header's bytes come off the payload, so header and payload together make the requested
    // size: at 8 << 10 the message is 8192 bytes in all.
    const Bytes payload = codectest::TextLike(size - kHeaderSize);
    std::vector<Bytes> fragments = codectest::Fragment(codectest::MakeMessage({0x2001, 0, 8, 0}, payload),
                                                       kFlagXor | kFlagSubstitution | kFlagCompression);
    Bytes packed(compressBound(static_cast<uLong>(payload.size())));
    // Goes in as the capacity and comes back from compress() as the stream's real length. The
    // vector keeps its worst-case size, so everything below counts by packedSize, not
    // packed.size().
    uLongf packedSize = packed.size();
    compress(packed.data(), &packedSize, payload.data(), static_cast<uLong>(payload.size()));
    // Rounds up so that a partial last piece gets its own slot: a stream of 2 * kPieceSize + 1
    // bytes gives 3 pieces.
    std::vector<size_t> order((packedSize + kPieceSize - 1) / kPieceSize);
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    if (shuffled) {
        // The fixed seed gives every run the same shuffled order.
        std::shuffle(fragments.begin(), fragments.end(), std::mt19937(3));
        std::shuffle(order.begin(), order.end(), std::mt19937(3));
    }
    PacketReassembler map;
    Bytes assembled(packedSize), out(size);
    bool complete = true;
    codecbench::RunPaired(
        state, 1,
        [&] {
            std::unique_ptr<CMsgPacket> done;
            for (const Bytes& f : fragments) {
                // Each result replaces the one before, so only the answer to the last fragment
                // counts, in whatever order they arrive.
                done = map.Add(f.data(), f.size());
            }
            complete = complete && done != nullptr;
            benchmark::DoNotOptimize(done.get());
        },
        [&] {
            for (size_t index : order) {
                const size_t offset = index * kPieceSize;
                // The last piece may be short; the minimum keeps the copy within packedSize.
                std::memcpy(assembled.data() + offset, packed.data() + offset,
                            std::min<size_t>(kPieceSize, packedSize - offset));
            }
            // Set afresh each time, because uncompress() overwrites the capacity with the length
            // it produced.
            uLongf n = out.size();
            benchmark::DoNotOptimize(uncompress(out.data(), &n, assembled.data(), packedSize));
            benchmark::ClobberMemory();
        });
    // One failed round clears the flag for good, so a later success cannot hide it.
    if (!complete) {
        state.SkipWithError("not reassembled");
    }
    state.counters["fragments"] = static_cast<double>(fragments.size());
}

}  // namespace

BENCHMARK(Reassemble)
    ->ArgNames({"size", "shuffled"})
    ->ArgsProduct({{8 << 10, 64 << 10, 256 << 10, 1 << 20}, {0, 1}})
    ->UseManualTime();
