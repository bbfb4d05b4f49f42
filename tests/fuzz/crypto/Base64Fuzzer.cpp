// The lenient base64 decoder on arbitrary text: it must write exactly 3 bytes per 4 characters into an
// area of exactly that size (ASan sees any overrun), refuse other lengths without writing, and give back
// the text through the encoder whenever the text is canonical base64.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Classes/Common/crypto/Base64.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    std::vector<std::uint8_t> out(size / 4 * 3);
    const bool ok = base64Decode(text, size, out.data(), out.size());
    if (ok != (size % 4 == 0)) {
        std::abort();
    }
    if (!ok || size == 0) {
        return 0;
    }
    std::string again;
    base64Encode(out.data(), out.size(), again);
    if (again.size() != size) {
        std::abort();
    }
    // Text made only of alphabet characters (no '=') is canonical: it must come back unchanged.
    if (again.find('=') == std::string::npos &&
        std::string(text, size)
                .find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/") ==
            std::string::npos &&
        again != std::string(text, size)) {
        std::abort();
    }
    return 0;
}
