// MD5 (RFC 1321) for the device code and the token cipher. One object holds one digest at a time: the
// pointer md5Digest returns points into the object and is overwritten by its next md5Digest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class Md5Context {
  public:
    static constexpr std::size_t kDigestSize = 16;

    // The digest of `length` bytes; every call starts afresh. The 16 bytes stay valid until the next call
    // on this object.
    const std::uint8_t* md5Digest(const void* data, std::size_t length);

    // The three steps md5Digest runs.
    void reset();
    void update(const void* data, std::size_t length);
    void finish();

    const std::uint8_t* digest() const { return digest_; }

  private:
    void compress(const std::uint8_t* block);

    std::uint32_t count_[2] = {0, 0};  // message bits modulo 2^64, low word first
    std::uint32_t state_[4] = {0, 0, 0, 0};
    std::uint8_t buffer_[64] = {};
    std::uint8_t digest_[kDigestSize] = {};
};

// The 32 lower-case hexadecimal characters of the MD5 of every byte of `text` (zero bytes included).
std::string md5Hex(std::string_view text);
