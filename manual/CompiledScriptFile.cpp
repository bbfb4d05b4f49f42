// Header, length and checksum of the engine's compiled-script file.
#include "manual/CompiledScriptFile.h"

#include <cstring>

#include "manual/LittleEndian.h"

// The whole of XXH3 compiled in here: the checksum runs over every byte of every compiled script loaded.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace {
// Packs stencil bytes into the engine's script file and finds them again on loading. Both
// directions use the same magic, version and checksum function, so a change to the layout must be
// made in wrapCompiledScript and findCompiledScriptPayload together.
const unsigned char kMagic[4] = {0x89, 'J', 'S', 'C'};
}  // namespace

uint64_t compiledScriptChecksum(const unsigned char* bytes, size_t length) {
    return XXH3_64bits(bytes, length);
}

std::vector<unsigned char> wrapCompiledScript(const unsigned char* stencil, size_t length) {
    std::vector<unsigned char> file(kCompiledScriptHeaderSize + length);
    std::memcpy(file.data(), kMagic, sizeof kMagic);
    storeLittleEndian32(file.data() + 4, kCompiledScriptFormatVersion);
    storeLittleEndian64(file.data() + 8, length);
    storeLittleEndian64(file.data() + 16, compiledScriptChecksum(stencil, length));
    // memcpy must not get a null pointer even for zero bytes; an empty stencil gives a file of
    // just the header.
    if (length > 0) {
        std::memcpy(file.data() + kCompiledScriptHeaderSize, stencil, length);
    }
    return file;
}

bool findCompiledScriptPayload(const unsigned char* file, size_t fileLength, CompiledScriptPayload& payload) {
    // The size test comes before any read of the header, and also keeps the subtraction below from
    // wrapping.
    if (file == nullptr || fileLength < kCompiledScriptHeaderSize ||
        std::memcmp(file, kMagic, sizeof kMagic) != 0 ||
        loadLittleEndian32(file + 4) != kCompiledScriptFormatVersion) {
        return false;
    }
    const uint64_t length = loadLittleEndian64(file + 8);
    // A file of 100 bytes must declare exactly 76.
    if (length != fileLength - kCompiledScriptHeaderSize) {
        return false;
    }
    const unsigned char* bytes = file + kCompiledScriptHeaderSize;
    if (compiledScriptChecksum(bytes, static_cast<size_t>(length)) != loadLittleEndian64(file + 16)) {
        return false;
    }
    // This points into the caller's buffer, which must outlive the payload's use.
    payload.bytes = bytes;
    payload.length = static_cast<size_t>(length);
    return true;
}
