// The engine's compiled-script file (".jsc", and the unpacked payload of ".qmx"): the script engine's
// serialized stencil behind a header of ours. The engine does not reject a damaged stencil reliably (it
// may crash or hang), so nothing reaches it unless the header, the length and the checksum agree.
//
//   offset  size  field
//   0       4     magic "\x89JSC"
//   4       4     format version (little-endian), kCompiledScriptFormatVersion
//   8       8     payload length in bytes (little-endian)
//   16      8     XXH3 64-bit checksum of the payload, seed 0 (little-endian)
//   24      n     payload: the stencil bytes
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Version 1 had an FNV-1a checksum; its files are refused like those of any other version.
constexpr uint32_t kCompiledScriptFormatVersion = 2;
constexpr size_t kCompiledScriptHeaderSize = 24;

uint64_t compiledScriptChecksum(const unsigned char* bytes, size_t length);

// The whole file for the given stencil bytes.
std::vector<unsigned char> wrapCompiledScript(const unsigned char* stencil, size_t length);

// Where the stencil bytes lie in a file's contents. False (and payload untouched) unless the file has the
// magic, this format version, a length that matches the file exactly and a matching checksum.
struct CompiledScriptPayload {
    const unsigned char* bytes = nullptr;
    size_t length = 0;
};
[[nodiscard]] bool findCompiledScriptPayload(const unsigned char* file, size_t fileLength,
                                             CompiledScriptPayload& payload);
