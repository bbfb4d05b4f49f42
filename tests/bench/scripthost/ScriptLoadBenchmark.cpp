// Load time of a large generated script (a few MB of source) through the host's compile step, from each of
// the three forms: source compiled by the engine, the ".jsc" stencil, and the ".qmx" container (unscrambled
// and unpacked first). Each iteration forgets the cached script and loads it again, file read included.
#include <benchmark/benchmark.h>
#include <jsapi.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "manual/ScrambledScript.h"
#include "manual/ScriptEngineProcess.h"
#include "manual/ScriptingCore.h"
#include "manual/StencilCodec.h"
#include "platform/engine/FileUtils.h"

namespace {

std::string generatedSource() {
    std::string source;
    for (int i = 0; i < 30000; ++i) {
        const std::string n = std::to_string(i);
        source += "function f" + n + "(a, b) { var s = 0; for (var k = 0; k < a; ++k) { s += (k * " + n +
                  ") % (b + 1); } return s + '" + n + "'.length; }\n";
    }
    source += "var table = [";
    for (int i = 0; i < 20000; ++i) {
        source += "{ id: " + std::to_string(i) + ", name: 'item" + std::to_string(i) + "' },";
    }
    source += "];\n";
    return source;
}

void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// One host for the whole run, with the three files in a temporary folder.
struct LoadFixture {
    ScriptEngineProcess engine;
    ScriptingCore* host = nullptr;
    size_t sourceBytes = 0;
    size_t jscBytes = 0;
    size_t qmxBytes = 0;

    LoadFixture() {
        char pattern[] = "/tmp/scripthost-bench-XXXXXX";
        const std::string folder = mkdtemp(pattern);
        cocos2d::FileUtils::getInstance()->setSearchPaths({folder});
        host = getScriptHost();
        host->startScriptHost();
        JSContext* cx = host->getGlobalContext();
        JSAutoRealm realm(cx, host->getGlobalObject());

        const std::string source = generatedSource();
        sourceBytes = source.size();
        writeBytes(folder + "/big_js.js", std::vector<unsigned char>(source.begin(), source.end()));
        std::vector<unsigned char> jsc;
        if (!compileToCompiledScriptFile(cx, "big.js", source.data(), source.size(), jsc)) {
            std::abort();
        }
        jscBytes = jsc.size();
        writeBytes(folder + "/big_jsc.jsc", jsc);
        std::vector<unsigned char> qmx;
        if (!encodeScrambledBytecode(jsc.data(), jsc.size(), 0x1234, qmx)) {
            std::abort();
        }
        qmxBytes = qmx.size();
        writeBytes(folder + "/big_qmx.qmx", qmx);
        folderPath = folder;
    }

    // The host (with its context) goes before the engine is shut down.
    ~LoadFixture() {
        delete host;
        (void)std::system(("rm -rf '" + folderPath + "'").c_str());
    }

    std::string folderPath;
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

void loadScript(benchmark::State& state, const char* name) {
    LoadFixture& f = fixture();
    JSContext* cx = f.host->getGlobalContext();
    JS::RootedObject global(cx, f.host->getGlobalObject());
    for (auto _ : state) {
        f.host->cleanAllScript();
        if (f.host->compileScript(name, global) == nullptr) {
            state.SkipWithError("load failed");
            break;
        }
    }
    state.counters["source_bytes"] = static_cast<double>(f.sourceBytes);
    state.counters["jsc_bytes"] = static_cast<double>(f.jscBytes);
    state.counters["qmx_bytes"] = static_cast<double>(f.qmxBytes);
}

void BM_LoadFromSource(benchmark::State& state) { loadScript(state, "big_js.js"); }
void BM_LoadFromJsc(benchmark::State& state) { loadScript(state, "big_jsc.js"); }
void BM_LoadFromQmx(benchmark::State& state) { loadScript(state, "big_qmx.js"); }

BENCHMARK(BM_LoadFromSource)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFromJsc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFromQmx)->Unit(benchmark::kMillisecond);

}  // namespace
