// ZipHelper::decompress against unzip -q and Python's zipfile on the same archive (about 50 MB in 2,000
// files, made once by make_bench_archive.py), each extracting into a fresh folder, alternating within one
// benchmark loop so that all three see the same machine at the same moment. Counters: seconds per
// extraction of each, and speed_vs_unzip = unzip's time / ours (the goal is at least 0.9).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Classes/Common/zip/ZipHelper.h"
#include "platform/engine/FileUtils.h"

namespace fs = std::filesystem;

namespace {

struct Workspace {
    Workspace() {
        char pattern[] = "/tmp/zip-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr) std::abort();
        folder = pattern;
        archive = folder + "/bench.zip";
        const std::string make = std::string("'") + HOST_PYTHON + "' '" + HOST_SOURCE_DIR +
                                 "/tests/bench/zip/make_bench_archive.py' '" + archive + "'";
        if (std::system(make.c_str()) != 0) std::abort();
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
    }
    ~Workspace() { fs::remove_all(folder); }
    std::string folder, archive;
};

template <class Extract>
double timed(const std::string& output, Extract extract) {
    const auto start = std::chrono::steady_clock::now();
    if (!extract(output)) std::abort();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    fs::remove_all(output);
    return seconds;
}

void BM_ExtractBesideUnzipAndZipfile(benchmark::State& state) {
    static Workspace work;
    double ours = 0, unzip = 0, python = 0;
    int round = 0;
    const auto runOurs = [&](const std::string& output) {
        cocos2d::FileUtils::setProgramName(fs::path(output).filename().string());
        return ZipHelper::decompress(work.archive);
    };
    const auto runUnzip = [&](const std::string& output) {
        return std::system(("unzip -q -o '" + work.archive + "' -d '" + output + "'").c_str()) == 0;
    };
    const auto runPython = [&](const std::string& output) {
        const std::string command =
            std::string("'") + HOST_PYTHON +
            "' -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' '" +
            work.archive + "' '" + output + "'";
        return std::system(command.c_str()) == 0;
    };
    for (auto _ : state) {
        const std::string tag = std::to_string(round);
        const std::string mine = work.folder + "/ours" + tag, theirs = work.folder + "/unzip" + tag,
                          py = work.folder + "/python" + tag;
        const auto start = std::chrono::steady_clock::now();
        // The order turns every round, so no tool always runs right after another's writes.
        if (round % 2 == 0) {
            ours += timed(mine, runOurs);
            unzip += timed(theirs, runUnzip);
        } else {
            unzip += timed(theirs, runUnzip);
            ours += timed(mine, runOurs);
        }
        python += timed(py, runPython);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        ++round;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_s"] = ours / n;
    state.counters["unzip_s"] = unzip / n;
    state.counters["zipfile_s"] = python / n;
    state.counters["speed_vs_unzip"] = ours > 0 ? unzip / ours : 0;
    state.counters["speed_vs_zipfile"] = ours > 0 ? python / ours : 0;
}

BENCHMARK(BM_ExtractBesideUnzipAndZipfile)->UseManualTime()->Iterations(6)->Unit(benchmark::kMillisecond);

}  // namespace
