// RC4, the standard stream cipher: key schedule over the key bytes in turn, keystream from its first
// byte. Used by the string token cipher.
#pragma once

#include <cstddef>
#include <cstdint>

class Rc4 {
  public:
    // A key of 1 to 256 bytes; an empty key leaves the identity permutation.
    Rc4(const void* key, std::size_t keyLength);

    // XORs the next `length` keystream bytes into data, in place.
    void apply(void* data, std::size_t length);

  private:
    std::uint8_t state_[256];
    std::uint8_t i_ = 0;
    std::uint8_t j_ = 0;
};
