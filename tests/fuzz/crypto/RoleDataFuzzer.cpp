// The role-data decoder on arbitrary texts (no crash, no read or write out of bounds, and a result no
// longer than the characters can hold, so a damaged length cannot make it allocate gigabytes), and the
// round trip of whatever text the input makes, under a pad taken from the input.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Classes/Common/crypto/RoleDataCipher.h"

namespace {

const RoleDataKey kKey = [] {
    RoleDataKey key{};
    const char code[] = "E8F8741C8A8FC4D3AF5930A17BA3A01E27F9A5B0";
    for (std::size_t i = 0; i < 40; ++i) key[i] = static_cast<std::uint8_t>(code[i]);
    return key;
}();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string decoded = decodeRoleData(input, kKey);
    if (decoded.size() > size) {
        std::abort();
    }
    if (size < 16) {
        return 0;
    }
    RoleDataPad pad;
    for (std::size_t i = 0; i < pad.size(); ++i) pad[i] = data[i];
    const std::string text = input.substr(16);
    const std::string encoded = encodeRoleData(text, kKey, pad);
    if (decodeRoleData(encoded, kKey) != std::string(text.c_str())) {
        std::abort();
    }
    return 0;
}
