// Compiling scripts and reading and writing the engine's compiled form (a stencil inside the ".jsc"
// header). Used by the script host and by the script compiler tool. All run in the context's current realm.
#pragma once

#include <js/TypeDecls.h>

#include <cstddef>
#include <vector>

// Compiles UTF-8 source; fileName is what errors and stacks will name. Null with the error pending.
JSScript* compileSourceScript(JSContext* cx, const char* fileName, const char* source, size_t length);

// Compiles UTF-8 source into the bytes of a ".jsc" file. False with the error pending (a syntax error), or
// without one when the engine cannot encode the script.
[[nodiscard]] bool compileToCompiledScriptFile(JSContext* cx, const char* fileName, const char* source,
                                               size_t length, std::vector<unsigned char>& file);

// Checks a ".jsc" file's header and checksum, decodes the stencil and instantiates it. Null when the file
// or the stencil is rejected; an exception is left pending only when the engine itself failed (memory).
JSScript* decodeCompiledScriptFile(JSContext* cx, const unsigned char* file, size_t length);
