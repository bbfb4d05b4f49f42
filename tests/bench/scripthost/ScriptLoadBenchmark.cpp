// Load time of generated scripts of about 2 MB and 8 MB (many functions, object literals and strings)
// through the host's compile step, each form against what it is measured by, in alternation within one
// loop so that both sides see the machine at the same moment:
//   QmxVsSource  the ".qmx" load against compiling the source        (counter speedup = source / qmx)
//   QmxVsFloor   the ".qmx" load against its floor: one read of a file holding the bare zlib stream,
//                libdeflate's inflate into a buffer of the unpacked size, the stencil decode and
//                instantiation                                        (counter ratio = qmx / floor)
//   JscVsFloor   the ".jsc" load against its floor: one read of the file, the stencil decode and
//                instantiation                                        (counter ratio = jsc / floor)
// Every host load forgets the cached script first, so the file is read each time; a floor likewise keeps
// its script until its next load. The heap is collected (untimed) before each side, so that neither pays
// for collecting the other's scripts.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <js/CompileOptions.h>
#include <js/GCAPI.h>
#include <js/Transcoding.h>
#include <js/experimental/JSStencil.h>
#include <jsapi.h>
#include <libdeflate.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "manual/CompiledScriptFile.h"
#include "manual/ScrambledScript.h"
#include "manual/ScriptEngineProcess.h"
#include "manual/ScriptingCore.h"
#include "manual/StencilCodec.h"
#include "platform/engine/FileUtils.h"

namespace {

using Clock = std::chrono::steady_clock;

// About `bytes` of source: functions with loops and string literals, and a table of object literals.
std::string generatedSource(size_t bytes) {
    std::string functions, table = "var table = [\n";
    for (int i = 0; functions.size() + table.size() < bytes; ++i) {
        const std::string n = std::to_string(i);
        functions += "function f" + n + "(a, b) { var s = 0; for (var k = 0; k < a; ++k) { s += (k * " + n +
                     ") % (b + 1); } return s + 'text " + n + "'.length; }\n";
        table += "{ id: " + n + ", name: 'item" + n + "', tags: ['a" + n +
                 "', 'b'], on: " + (i % 2 ? "true" : "false") + " },\n";
    }
    return functions + table + "];\n";
}

void writeBytes(const std::string& path, const unsigned char* bytes, size_t size) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
}

// One read into a buffer of the file's size.
std::unique_ptr<unsigned char[]> readWhole(const std::string& path, size_t& size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        std::abort();
    }
    size = static_cast<size_t>(info.st_size);
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[size]);
    if (::read(fd, bytes.get(), size) != static_cast<ssize_t>(size)) {
        std::abort();
    }
    ::close(fd);
    return bytes;
}

// The floor's decode and instantiation: the engine's calls alone, without our header checks.
JSScript* decodeStencil(JSContext* cx, const unsigned char* file, size_t size) {
    JS::DecodeOptions decodeOptions;
    JS::TranscodeRange range(file + kCompiledScriptHeaderSize, size - kCompiledScriptHeaderSize);
    RefPtr<JS::Stencil> stencil;
    if (JS::DecodeStencil(cx, decodeOptions, range, getter_AddRefs(stencil)) != JS::TranscodeResult::Ok) {
        return nullptr;
    }
    JS::CompileOptions compileOptions(cx);
    JS::InstantiateOptions instantiateOptions(compileOptions);
    return JS::InstantiateGlobalStencil(cx, instantiateOptions, stencil);
}

struct ScriptSet {
    std::string js, jsc, qmx;       // script names the host loads
    std::string jscPath, zlibPath;  // files the floors read
    size_t sourceBytes = 0, jscBytes = 0, qmxBytes = 0;
};

// One host for the whole run, with the files of each size in a temporary folder.
struct LoadFixture {
    ScriptEngineProcess engine;
    ScriptingCore* host = nullptr;
    std::string folder;
    std::map<int, ScriptSet> sets;
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    std::unique_ptr<JS::PersistentRootedScript>
        floorScript;  // the last floor's script, kept like the cache's

    LoadFixture() {
        char pattern[] = "/tmp/scripthost-bench-XXXXXX";
        folder = mkdtemp(pattern);
        cocos2d::FileUtils::getInstance()->setSearchPaths({folder});
        host = getScriptHost();
        host->startScriptHost();
    }

    const ScriptSet& set(int megabytes) {
        auto found = sets.find(megabytes);
        if (found != sets.end()) {
            return found->second;
        }
        JSContext* cx = host->getGlobalContext();
        JSAutoRealm realm(cx, host->getGlobalObject());
        const std::string base = "big" + std::to_string(megabytes);
        ScriptSet s;
        const std::string source = generatedSource(static_cast<size_t>(megabytes) << 20);
        s.sourceBytes = source.size();
        writeBytes(folder + "/" + base + "_js.js", reinterpret_cast<const unsigned char*>(source.data()),
                   source.size());
        std::vector<unsigned char> jsc;
        std::vector<unsigned char> qmx;
        if (!compileToCompiledScriptFile(cx, "big.js", source.data(), source.size(), jsc) ||
            !encodeScrambledBytecode(jsc.data(), jsc.size(), 0x1234, qmx)) {
            std::abort();
        }
        s.jscBytes = jsc.size();
        s.qmxBytes = qmx.size();
        s.jscPath = folder + "/" + base + "_jsc.jsc";
        writeBytes(s.jscPath, jsc.data(), jsc.size());
        writeBytes(folder + "/" + base + "_qmx.qmx", qmx.data(), qmx.size());
        // The floor's file: the same zlib stream, not scrambled.
        std::vector<unsigned char> scrambled = qmx;
        std::vector<unsigned char> unpacked;
        if (!decodeScrambledBytecode(scrambled.data(), scrambled.size(), unpacked)) {
            std::abort();
        }
        s.zlibPath = folder + "/" + base + ".zlib";
        writeBytes(s.zlibPath, scrambled.data() + kScrambledHeaderSize,
                   scrambled.size() - kScrambledHeaderSize);
        s.js = base + "_js.js";
        s.jsc = base + "_jsc.js";
        s.qmx = base + "_qmx.js";
        return sets.emplace(megabytes, s).first->second;
    }

    // The host and its context go before the engine is shut down.
    ~LoadFixture() {
        floorScript.reset();
        libdeflate_free_decompressor(inflater);
        delete host;
        (void)std::system(("rm -rf '" + folder + "'").c_str());
    }
};

LoadFixture& fixture() {
    static LoadFixture* shared = nullptr;
    if (shared == nullptr) {
        shared = new LoadFixture;
        // Before the engine library's own static objects are destroyed.
        std::atexit([] { delete shared; });
    }
    return *shared;
}

bool hostLoad(LoadFixture& f, const std::string& name) {
    JSContext* cx = f.host->getGlobalContext();
    JS::RootedObject global(cx, f.host->getGlobalObject());
    f.host->cleanAllScript();
    return f.host->compileScript(name, global) != nullptr;
}

// A floor's load: one read of the file, libdeflate's inflate when inflatedSize is not 0, the engine's
// decode and instantiation. The script is kept until the floor's next load.
bool floorLoad(LoadFixture& f, const std::string& path, size_t inflatedSize) {
    JSContext* cx = f.host->getGlobalContext();
    JSAutoRealm realm(cx, f.host->getGlobalObject());
    f.floorScript.reset();
    size_t size = 0;
    const std::unique_ptr<unsigned char[]> file = readWhole(path, size);
    const unsigned char* compiled = file.get();
    std::unique_ptr<unsigned char[]> unpacked;
    if (inflatedSize != 0) {
        unpacked.reset(new unsigned char[inflatedSize]);
        if (libdeflate_zlib_decompress(f.inflater, file.get(), size, unpacked.get(), inflatedSize, nullptr) !=
            LIBDEFLATE_SUCCESS) {
            return false;
        }
        compiled = unpacked.get();
        size = inflatedSize;
    }
    JSScript* script = decodeStencil(cx, compiled, size);
    f.floorScript = std::make_unique<JS::PersistentRootedScript>(cx, script);
    return script != nullptr;
}

bool jscFloor(LoadFixture& f, const ScriptSet& s) { return floorLoad(f, s.jscPath, 0); }
bool qmxFloor(LoadFixture& f, const ScriptSet& s) { return floorLoad(f, s.zlibPath, s.jscBytes); }

// Runs `ours` and `floor` alternately; reports both times per load and their ratio.
template <typename Ours, typename Floor>
void alternate(benchmark::State& state, const char* ratioName, bool ratioIsFloorOverOurs, Ours ours,
               Floor floor) {
    LoadFixture& f = fixture();
    const ScriptSet& s = f.set(static_cast<int>(state.range(0)));
    JSContext* cx = f.host->getGlobalContext();
    double oursSeconds = 0, floorSeconds = 0;
    for (auto _ : state) {
        JS_GC(cx);
        const auto t0 = Clock::now();
        const bool oursOk = ours(s);
        const auto t1 = Clock::now();
        JS_GC(cx);
        const auto t2 = Clock::now();
        const bool floorOk = floor(s);
        const auto t3 = Clock::now();
        if (!oursOk || !floorOk) {
            state.SkipWithError("load failed");
            return;
        }
        oursSeconds += std::chrono::duration<double>(t1 - t0).count();
        floorSeconds += std::chrono::duration<double>(t3 - t2).count();
        state.SetIterationTime(std::chrono::duration<double>((t1 - t0) + (t3 - t2)).count());
    }
    const double loads = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = 1e3 * oursSeconds / loads;
    state.counters["other_ms"] = 1e3 * floorSeconds / loads;
    state.counters[ratioName] =
        ratioIsFloorOverOurs ? floorSeconds / oursSeconds : oursSeconds / floorSeconds;
    state.counters["source_bytes"] = static_cast<double>(s.sourceBytes);
    state.counters["jsc_bytes"] = static_cast<double>(s.jscBytes);
    state.counters["qmx_bytes"] = static_cast<double>(s.qmxBytes);
}

// The host's load of one of a set's scripts, as a side of alternate().
auto hostLoadOf(std::string ScriptSet::*name) {
    return [name](const ScriptSet& s) { return hostLoad(fixture(), s.*name); };
}

// A floor as a side of alternate().
auto floorOf(bool (*floor)(LoadFixture&, const ScriptSet&)) {
    return [floor](const ScriptSet& s) { return floor(fixture(), s); };
}

void BM_QmxVsSource(benchmark::State& state) {
    alternate(state, "speedup", true, hostLoadOf(&ScriptSet::qmx), hostLoadOf(&ScriptSet::js));
}

void BM_QmxVsFloor(benchmark::State& state) {
    alternate(state, "ratio", false, hostLoadOf(&ScriptSet::qmx), floorOf(qmxFloor));
}

void BM_JscVsFloor(benchmark::State& state) {
    alternate(state, "ratio", false, hostLoadOf(&ScriptSet::jsc), floorOf(jscFloor));
}

BENCHMARK(BM_QmxVsSource)->Arg(2)->Arg(8)->UseManualTime()->MinTime(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QmxVsFloor)->Arg(2)->Arg(8)->UseManualTime()->MinTime(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JscVsFloor)->Arg(2)->Arg(8)->UseManualTime()->MinTime(4)->Unit(benchmark::kMillisecond);

}  // namespace
