// State, indices and arithmetic are bytes, so every index wraps modulo 256 by itself.
#include "Classes/Common/crypto/Rc4.h"

#include <utility>

// Mixes the key into a 256-byte permutation and XORs data with the bytes drawn from it. The
// permutation and both indices carry over between calls to apply, so two calls of 5 bytes equal
// one of 10, and deciphering needs a fresh object with the same key.
Rc4::Rc4(const void* key, std::size_t keyLength) {
    for (int n = 0; n < 256; ++n) {
        state_[n] = static_cast<std::uint8_t>(n);
    }
    // Leaving here also keeps n % keyLength from dividing by zero.
    if (key == nullptr || keyLength == 0) {
        return;
    }
    const auto* keyBytes = static_cast<const std::uint8_t*>(key);
    std::uint8_t j = 0;
    for (int n = 0; n < 256; ++n) {
        j = static_cast<std::uint8_t>(j + state_[n] + keyBytes[n % keyLength]);
        std::swap(state_[n], state_[j]);
    }
}

void Rc4::apply(void* data, std::size_t length) {
    auto* bytes = static_cast<std::uint8_t*>(data);
    for (std::size_t n = 0; n < length; ++n) {
        i_ = static_cast<std::uint8_t>(i_ + 1);
        j_ = static_cast<std::uint8_t>(j_ + state_[i_]);
        std::swap(state_[i_], state_[j_]);
        bytes[n] ^= state_[static_cast<std::uint8_t>(state_[i_] + state_[j_])];
    }
}
