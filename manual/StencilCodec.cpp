// Source compilation and the ".jsc" stencil encoding and decoding.
#include "manual/StencilCodec.h"

#include <js/CompilationAndEvaluation.h>
#include <js/CompileOptions.h>
#include <js/SourceText.h>
#include <js/Transcoding.h>
#include <js/experimental/JSStencil.h>
#include <jsapi.h>

#include <cstring>
#include <string>

#include "manual/CompiledScriptFile.h"

namespace {

// Borrowed means that the text points at the caller's bytes without copying them, so they must
// outlive the compilation. An empty file may come with a null pointer, which is why a zero length
// switches to a static array.
bool initSource(JSContext* cx, const char* source, size_t length, JS::SourceText<mozilla::Utf8Unit>& text) {
    static const char kEmpty[] = "";
    return text.init(cx, length == 0 ? kEmpty : source, length, JS::SourceOwnership::Borrowed);
}

}  // namespace

JSScript* compileSourceScript(JSContext* cx, const char* fileName, const char* source, size_t length) {
    JS::SourceText<mozilla::Utf8Unit> text;
    if (!initSource(cx, source, length, text)) {
        return nullptr;
    }
    JS::CompileOptions options(cx);
    options.setFileAndLine(fileName, 1);
    return JS::Compile(cx, options, text);
}

bool compileToCompiledScriptFile(JSContext* cx, const char* fileName, const char* source, size_t length,
                                 std::vector<unsigned char>& file) {
    JS::SourceText<mozilla::Utf8Unit> text;
    if (!initSource(cx, source, length, text)) {
        return false;
    }
    JS::CompileOptions options(cx);
    options.setFileAndLine(fileName, 1);
    // Encoding takes a stencil, which belongs to no realm, so no runnable script is made here.
    RefPtr<JS::Stencil> stencil = JS::CompileGlobalScriptToStencil(cx, options, text);
    if (!stencil) {
        return false;
    }
    JS::TranscodeBuffer buffer;
    if (JS::EncodeStencil(cx, stencil, buffer) != JS::TranscodeResult::Ok) {
        return false;
    }
    // The only write to file: after any false return the caller's vector is unchanged.
    file = wrapCompiledScript(buffer.begin(), buffer.length());
    return true;
}

JSScript* decodeCompiledScriptFile(JSContext* cx, const unsigned char* file, size_t length) {
    CompiledScriptPayload payload;
    if (!findCompiledScriptPayload(file, length, payload)) {
        return nullptr;
    }
    // The decoder wants its buffer aligned to JS::BytecodeOffsetAlignment; the header keeps a file read
    // into a vector aligned, and anything else is copied.
    std::vector<unsigned char> aligned;
    if (!JS::IsTranscodingBytecodeAligned(payload.bytes)) {
        aligned.assign(payload.bytes, payload.bytes + payload.length);
        // The range below borrows these bytes, so the copy is declared outside this block and
        // lives until the function returns.
        payload.bytes = aligned.data();
    }
    JS::DecodeOptions decodeOptions;
    JS::TranscodeRange range(payload.bytes, payload.length);
    RefPtr<JS::Stencil> stencil;
    // A stencil encoded by a different engine build is rejected here too, and the caller can then
    // fall back to source.
    if (JS::DecodeStencil(cx, decodeOptions, range, getter_AddRefs(stencil)) != JS::TranscodeResult::Ok ||
        !stencil) {
        return nullptr;
    }
    JS::CompileOptions compileOptions(cx);
    JS::InstantiateOptions instantiateOptions(compileOptions);
    // Binds the stencil to the current realm as a script; nothing is executed yet.
    return JS::InstantiateGlobalStencil(cx, instantiateOptions, stencil);
}
