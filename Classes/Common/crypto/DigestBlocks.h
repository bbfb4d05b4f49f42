// The buffering that MD5 and SHA-1 share: data is compressed in 64-byte blocks, straight from the
// caller's memory where whole blocks are available, and only a partial block is kept in the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace digestblocks {

// Feeds `length` bytes to `compress(block)`, given how many bytes (`position`, below 64) the buffer holds.
template <typename Compress>
void feed(std::uint8_t* buffer, std::size_t position, const std::uint8_t* bytes, std::size_t length,
          Compress compress) {
    if (position != 0) {
        const std::size_t take = 64 - position;
        if (length < take) {
            std::memcpy(buffer + position, bytes, length);
            return;
        }
        std::memcpy(buffer + position, bytes, take);
        compress(buffer);
        bytes += take;
        length -= take;
    }
    for (; length >= 64; bytes += 64, length -= 64) {
        compress(bytes);
    }
    if (length > 0) {
        std::memcpy(buffer, bytes, length);
    }
}

}  // namespace digestblocks
