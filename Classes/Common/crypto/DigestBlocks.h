// The buffering that MD5 and SHA-1 share: data is compressed in 64-byte blocks, straight from the
// caller's memory where whole blocks are available, and only a partial block is kept in the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace digestblocks {

// Feeds `length` bytes to `compressRun(blocks, count)`, given how many bytes (`position`, below 64) the
// buffer holds: first the buffer once it fills, then every whole block of the data in one run.
template <typename CompressRun>
void feedRuns(std::uint8_t* buffer, std::size_t position, const std::uint8_t* bytes, std::size_t length,
              CompressRun compressRun) {
    if (position != 0) {
        const std::size_t take = 64 - position;
        if (length < take) {
            std::memcpy(buffer + position, bytes, length);
            return;
        }
        std::memcpy(buffer + position, bytes, take);
        compressRun(buffer, std::size_t{1});
        bytes += take;
        length -= take;
    }
    if (length >= 64) {
        compressRun(bytes, length / 64);
        bytes += length & ~std::size_t{63};
        length &= 63;
    }
    if (length > 0) {
        std::memcpy(buffer, bytes, length);
    }
}

// The same, one block per call of `compress(block)`.
template <typename Compress>
void feed(std::uint8_t* buffer, std::size_t position, const std::uint8_t* bytes, std::size_t length,
          Compress compress) {
    feedRuns(buffer, position, bytes, length, [&compress](const std::uint8_t* blocks, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            compress(blocks + 64 * i);
        }
    });
}

}  // namespace digestblocks
