// The token decoder on arbitrary tokens (nothing may crash or read out of bounds, and a decoded text is
// never longer than the token could carry), and the round trip: whatever text and key the input makes,
// its token decodes to the text (up to its first zero byte) at the same clock and never after it expires.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Classes/Common/crypto/TokenCipher.h"

namespace {

constexpr std::int64_t kNow = 1700000000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string decoded = decodeToken(input.c_str(), "fuzz key", kNow);
    if (decoded.size() > size) {
        std::abort();
    }
    if (size < 5) {
        return 0;
    }
    // Round trip: byte 0 chooses the expiry, the rest splits at the first '|' into key and text.
    const std::int32_t expiry = static_cast<std::int8_t>(data[0]);
    const std::string rest = input.substr(1);
    const std::size_t bar = rest.find('|');
    const std::string key = rest.substr(0, bar);
    const std::string text = bar == std::string::npos ? std::string() : rest.substr(bar + 1);
    const std::string token = encodeToken(text.c_str(), key.c_str(), expiry, kNow);
    const std::string expected = expiry >= 0 ? std::string(text.c_str()) : std::string();
    if (decodeToken(token.c_str(), key.c_str(), kNow) != expected) {
        std::abort();
    }
    if (expiry > 0 && !decodeToken(token.c_str(), key.c_str(), kNow + expiry).empty()) {
        std::abort();
    }
    return 0;
}
