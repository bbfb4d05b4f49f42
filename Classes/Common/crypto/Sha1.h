// SHA-1 (FIPS 180-1) for the device code and the scripts' hash service. sha1Digest is one-shot; the
// state object exists for callers that feed data in parts.
#pragma once

#include <cstddef>
#include <cstdint>

class Sha1State {
  public:
    static constexpr std::size_t kDigestSize = 20;

    void start();
    void update(const void* data, std::size_t length);
    // Writes the 20 digest bytes, most significant byte of each word first.
    void finish(std::uint8_t* out);

  private:
    std::uint32_t count_[2] = {0, 0};  // message bytes, low word first
    std::uint32_t state_[5] = {0, 0, 0, 0, 0};
    std::uint8_t buffer_[64] = {};
};

// Writes the SHA-1 digest of `length` bytes to out[0..19].
void sha1Digest(std::uint8_t* out, const void* data, std::size_t length);
