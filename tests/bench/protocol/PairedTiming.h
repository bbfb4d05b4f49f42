// Times an operation of ours and its bare zlib counterpart in alternating batches inside one benchmark
// loop, so that both see the same machine at the same moment and their ratio survives a noisy host.
// The benchmark's own time is that of one batch of each (manual time); the counters are the figures to
// read: ours and zlib's time per operation and their ratio.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

namespace codecbench {

template <typename Ours, typename Zlib>
void RunPaired(benchmark::State& state, int batch, Ours ours, Zlib zlib) {
    using Clock = std::chrono::steady_clock;
    double oursSeconds = 0, zlibSeconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < batch; ++i) {
            ours();
        }
        const auto t1 = Clock::now();
        for (int i = 0; i < batch; ++i) {
            zlib();
        }
        const auto t2 = Clock::now();
        oursSeconds += std::chrono::duration<double>(t1 - t0).count();
        zlibSeconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
    }
    const double ops = static_cast<double>(state.iterations()) * batch;
    state.counters["ours_ns"] = 1e9 * oursSeconds / ops;
    state.counters["zlib_ns"] = 1e9 * zlibSeconds / ops;
    state.counters["ratio"] = zlibSeconds > 0 ? oursSeconds / zlibSeconds : 0;
}

}  // namespace codecbench
