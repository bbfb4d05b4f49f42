// scriptc: compiles a script to the engine's compiled form (".jsc") and packs a ".jsc" into the scrambled,
// compressed form (".qmx") that the script host reads. Outputs are written to a temporary file and renamed,
// so a failed run never leaves a half-written file in place.
#include <js/ErrorReport.h>
#include <js/Exception.h>
#include <jsapi.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "manual/CompiledScriptFile.h"
#include "manual/ScrambledScript.h"
#include "manual/ScriptContext.h"
#include "manual/ScriptEngineProcess.h"
#include "manual/ScriptGlobal.h"
#include "manual/StencilCodec.h"

namespace {

const char kUsage[] =
    "usage: scriptc compile [--name NAME] INPUT.js OUTPUT.jsc\n"
    "       scriptc pack [--raw] INPUT.jsc OUTPUT.qmx\n";

// Reads the whole file unchanged; stream buffer iterators skip no whitespace. An empty file is no
// error and gives an empty vector. On failure the message is already printed, so callers just
// return 1.
bool readFile(const std::string& path, std::vector<unsigned char>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "scriptc: cannot read %s\n", path.c_str());
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        std::fprintf(stderr, "scriptc: cannot read %s\n", path.c_str());
        return false;
    }
    return true;
}

// The temporary file lies beside the target, which keeps the rename within one folder, where it
// replaces an existing file in one step. The process id in its name keeps parallel runs from
// sharing a temporary file.
bool writeFileAtomically(const std::string& path, const std::vector<unsigned char>& bytes) {
    const std::string temporary = path + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closing comes before the check because buffered bytes may be written only now, so a full
        // disk can show up this late. A failed open also ends here, since the stream stays in its
        // failed state.
        out.close();
        if (!out) {
            std::remove(temporary.c_str());
            std::fprintf(stderr, "scriptc: cannot write %s\n", path.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        std::fprintf(stderr, "scriptc: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// Takes the exception off the context and prints it as file:line: message. NoSideEffects keeps the
// report from running script code, such as a toString of the thrown value.
void printPendingError(JSContext* cx) {
    JS::ExceptionStack stack(cx);
    JS::ErrorReportBuilder builder(cx);
    if (!JS::StealPendingExceptionStack(cx, &stack) ||
        !builder.init(cx, stack, JS::ErrorReportBuilder::NoSideEffects)) {
        // Whatever is still pending is dropped, so the context isn't left with an exception that
        // nobody handles.
        JS_ClearPendingException(cx);
        std::fprintf(stderr, "scriptc: the script engine failed\n");
        return;
    }
    const JSErrorReport* report = builder.report();
    const char* message = builder.toStringResult().c_str();
    std::fprintf(stderr, "%s:%u: %s\n", report && report->filename ? report->filename : "?",
                 report ? report->lineno : 0, message ? message : "error");
}

// The name is what the compiler is given for the script, while input is only the path to read
// from; the two differ when --name is used.
int compile(const std::string& name, const std::string& input, const std::string& output) {
    std::vector<unsigned char> source;
    if (!readFile(input, source)) {
        return 1;
    }
    ScriptEngineProcess engine;
    if (!engine.isReady()) {
        std::fprintf(stderr, "scriptc: the script engine cannot be initialised\n");
        return 1;
    }
    std::vector<unsigned char> compiled;
    // The result and the bytes live outside the block below, because the file is written after the
    // global object and the context are gone. Both are destroyed before the engine, on the early
    // returns too.
    bool ok = false;
    {
        std::unique_ptr<ScriptContext> context = ScriptContext::create(nullptr);
        if (!context) {
            std::fprintf(stderr, "scriptc: the script engine cannot make a context\n");
            return 1;
        }
        JSContext* cx = context->get();
        std::unique_ptr<ScriptGlobal> global = ScriptGlobal::create(cx);
        if (!global) {
            std::fprintf(stderr, "scriptc: the script engine cannot make a global object\n");
            return 1;
        }
        ok = compileToCompiledScriptFile(cx, name.c_str(), reinterpret_cast<const char*>(source.data()),
                                         source.size(), compiled);
        if (!ok) {
            // Encoding can fail without a script exception, and then there is nothing to take from
            // the context. A pending one has to be printed here, while the context still exists.
            if (JS_IsExceptionPending(cx)) {
                printPendingError(cx);
            } else {
                std::fprintf(stderr, "scriptc: the script engine cannot encode %s\n", input.c_str());
            }
        }
    }
    // Nothing is written unless compiling succeeded, so a script with an error leaves an existing
    // output file untouched.
    return ok && writeFileAtomically(output, compiled) ? 0 : 1;
}

// The payload is looked up only as a format check, which --raw skips; what gets packed is the
// whole input file. The key bits are the low 16 bits of the checksum over that same input.
int pack(bool raw, const std::string& input, const std::string& output) {
    std::vector<unsigned char> compiled;
    if (!readFile(input, compiled)) {
        return 1;
    }
    CompiledScriptPayload payload;
    if (!raw && !findCompiledScriptPayload(compiled.data(), compiled.size(), payload)) {
        std::fprintf(stderr,
                     "scriptc: %s is not a compiled script of this format (use --raw to pack it anyway)\n",
                     input.c_str());
        return 1;
    }
    // The free half of the running value only varies the scrambling from file to file.
    const auto lowKeyBits = static_cast<uint16_t>(compiledScriptChecksum(compiled.data(), compiled.size()));
    std::vector<unsigned char> container;
    if (!encodeScrambledBytecode(compiled.data(), compiled.size(), lowKeyBits, container)) {
        std::fprintf(stderr, "scriptc: cannot pack %s (larger than %u bytes?)\n", input.c_str(),
                     kMaxUnpackedScriptSize);
        return 1;
    }
    return writeFileAtomically(output, container) ? 0 : 1;
}

}  // namespace

// Returns 0 on success, 1 when reading, compiling, packing or writing fails, and 2 for a wrong
// command line.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string command = args[0];
    args.erase(args.begin());
    if (command == "compile") {
        std::string name;
        // The option counts only in first place and with a value after it. "--name app.js in.js
        // out.jsc" loses its first two arguments and leaves the two paths; an empty name falls
        // back to the input path.
        if (args.size() >= 2 && args[0] == "--name") {
            name = args[1];
            args.erase(args.begin(), args.begin() + 2);
        }
        if (args.size() == 2) {
            return compile(name.empty() ? args[0] : name, args[0], args[1]);
        }
    } else if (command == "pack") {
        const bool raw = !args.empty() && args[0] == "--raw";
        if (raw) {
            args.erase(args.begin());
        }
        if (args.size() == 2) {
            return pack(raw, args[0], args[1]);
        }
    }
    // An unknown command and a wrong number of paths both end up here, before any file has been
    // read or written.
    std::fputs(kUsage, stderr);
    return 2;
}
