// Feeds arbitrary bytes to the scrambled-container decoder and to the ".jsc" header check, both as the
// whole file and as what a container unpacks to, and checks the packer's round trip on the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "manual/CompiledScriptFile.h"
#include "manual/ScrambledScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<unsigned char> file(data, data + size);
    std::vector<unsigned char> unpacked;
    CompiledScriptPayload payload;
    if (decodeScrambledBytecode(file.data(), file.size(), unpacked)) {
        if (unpacked.empty() || unpacked.size() > kMaxUnpackedScriptSize) {
            std::abort();
        }
        (void)findCompiledScriptPayload(unpacked.data(), unpacked.size(), payload);
    }
    if (findCompiledScriptPayload(data, size, payload)) {
        if (payload.bytes < data || payload.bytes + payload.length != data + size) {
            std::abort();
        }
    }

    std::vector<unsigned char> container;
    if (size == 0 || !encodeScrambledBytecode(data, size, static_cast<uint16_t>(size), container)) {
        return 0;
    }
    std::vector<unsigned char> roundTrip;
    if (!decodeScrambledBytecode(container.data(), container.size(), roundTrip) ||
        roundTrip != std::vector<unsigned char>(data, data + size)) {
        std::abort();
    }
    const std::vector<unsigned char> wrapped = wrapCompiledScript(data, size);
    if (!findCompiledScriptPayload(wrapped.data(), wrapped.size(), payload) || payload.length != size) {
        std::abort();
    }
    return 0;
}
