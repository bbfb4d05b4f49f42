// Throughput of voice answers from the SDK callback to the listeners: onSDKMessage on 1 or 4 producer
// threads, the queue, and YVTool::dispatchMsg on the benchmark's thread; the cost of a frame with an
// empty queue; and CYVSyncQueue's push and pop beside a bare std::mutex + std::deque hand-over, timed in
// alternating batches of the same run (counter "throughput_ratio": ours over bare, higher is better).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/voicesdk/VoiceServiceControl.h"
#include "platform/voicesdk/yvpacket.h"
#include "voice/YVMsgQueue.h"
#include "voice/YVResponds.h"
#include "voice/YVTool.h"

namespace {

using namespace YVSDK;

class Counter : public YVListern::YVDownLoadFileListern {
public:
    void onDownLoadFileListern(DownLoadFileRespond* respond) override { sum += respond->percent; ++count; }
    uint64_t sum = 0;
    uint64_t count = 0;
};

// The facade with its handlers and one listener, without an SDK under it: the answers come from the
// benchmark's producers.
struct Pump {
    Pump() {
        tool = YVTool::getInstance();
        tool->registerHandlers();
        tool->addDownLoadFileListern(&counter);
    }
    ~Pump() {
        tool->delDownLoadFileListern(&counter);
        tool->removeHandlers();
    }
    YVTool* tool;
    Counter counter;
};

YV_PARSER downloadAnswer() {
    YV_PARSER parser = yvpacket_get_parser();
    parser_set_uint32(parser, 1, 0);
    parser_set_string(parser, 2, "");
    parser_set_string(parser, 3, "/tmp/voice/received.amr");
    parser_set_string(parser, 4, "ext");
    parser_set_uint32(parser, 5, 100);
    return parser;
}

void AnswersThroughPump(benchmark::State& state) {
    const int producers = static_cast<int>(state.range(0));
    constexpr uint64_t kBatch = 8192;
    Pump pump;
    std::vector<YV_PARSER> parsers;
    for (int p = 0; p < producers; ++p) parsers.push_back(downloadAnswer());
    for (auto _ : state) {
        const uint64_t target = pump.counter.count + kBatch;
        std::vector<std::thread> threads;
        for (int p = 0; p < producers; ++p) {
            threads.emplace_back([parser = parsers[p], n = kBatch / producers] {
                for (uint64_t i = 0; i < n; ++i) onSDKMessage(nullptr, 0x19013, parser, 0);
            });
        }
        while (pump.counter.count < target) pump.tool->dispatchMsg(0);
        for (std::thread& thread : threads) thread.join();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kBatch));
    benchmark::DoNotOptimize(pump.counter.sum);
    for (YV_PARSER parser : parsers) voicesdk::control::freeParser(parser);
}
BENCHMARK(AnswersThroughPump)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMicrosecond);

void DispatchEmptyQueue(benchmark::State& state) {
    Pump pump;
    for (auto _ : state) pump.tool->dispatchMsg(0);
}
BENCHMARK(DispatchEmptyQueue);

// The bare hand-over the queue is measured against.
struct BareQueue {
    std::mutex mutex;
    std::deque<YVMsgData> queue;
    void push(YVMsgData element) {
        std::lock_guard<std::mutex> lock(mutex);
        queue.push_back(element);
    }
    bool pop(YVMsgData& out) {
        std::lock_guard<std::mutex> lock(mutex);
        if (queue.empty()) return false;
        out = queue.front();
        queue.pop_front();
        return true;
    }
};

template <typename Queue>
double pushPopSeconds(Queue& queue, int batch) {
    const auto start = std::chrono::steady_clock::now();
    YVMsgData out;
    for (int i = 0; i < batch; ++i) queue.push(YVMsgData{i, nullptr});
    for (int i = 0; i < batch; ++i) benchmark::DoNotOptimize(queue.pop(out));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void SyncQueuePushPopBesideBare(benchmark::State& state) {
    const int batch = static_cast<int>(state.range(0));
    CYVSyncQueue<YVMsgData> ours;
    BareQueue bare;
    double oursSeconds = 0, bareSeconds = 0;
    for (auto _ : state) {
        const double o = pushPopSeconds(ours, batch);
        const double b = pushPopSeconds(bare, batch);
        oursSeconds += o;
        bareSeconds += b;
        state.SetIterationTime(o + b);
    }
    const double ops = static_cast<double>(state.iterations()) * batch;
    state.counters["ours_ns"] = 1e9 * oursSeconds / ops;
    state.counters["bare_ns"] = 1e9 * bareSeconds / ops;
    state.counters["throughput_ratio"] = oursSeconds > 0 ? bareSeconds / oursSeconds : 0;
}
BENCHMARK(SyncQueuePushPopBesideBare)->Arg(1)->Arg(64)->Arg(4096)->UseManualTime();

}  // namespace
