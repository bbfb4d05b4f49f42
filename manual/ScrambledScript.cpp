// Unscrambling and packing of the scrambled compiled-script container. The payload is unpacked with
// libdeflate's zlib decoder, straight into a buffer of the declared size, with the exact-size call: a stream
// that gives fewer or more bytes is refused, as zlib's uncompress refuses it.
#include "manual/ScrambledScript.h"

#include <libdeflate.h>
#include <zlib.h>

#include <cstring>
#include <memory>

#include "manual/LittleEndian.h"

namespace {

const unsigned char kSignature[4] = {0xFF, 'Q', 'M', 'X'};

struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* decompressor) const { libdeflate_free_decompressor(decompressor); }
};

// One decompressor per thread, kept: making one costs more than unpacking a small script.
libdeflate_decompressor* decompressor() {
    thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> kept(
        libdeflate_alloc_decompressor());
    return kept.get();
}

// The result of an empty payload, and of a declared size of 0: one zero byte.
template <typename Allocate>
bool oneZeroByte(Allocate& allocate) {
    unsigned char* output = allocate(1);
    if (output == nullptr) {
        return false;
    }
    output[0] = 0;
    return true;
}

// Unscrambles and unpacks; `allocate(size)` provides the output (null when memory runs out).
template <typename Allocate>
bool decodeInto(unsigned char* bytes, size_t length, Allocate allocate) {
    if (bytes == nullptr || length < kScrambledHeaderSize ||
        std::memcmp(bytes, kSignature, sizeof kSignature) != 0) {
        return false;
    }
    const uint32_t unpackedSize = loadLittleEndian32(bytes + 8);
    uint32_t key = loadLittleEndian32(bytes + 12);
    const size_t payloadOffset = loadLittleEndian16(bytes + 16);
    if (payloadOffset == length) {
        return oneZeroByte(allocate);
    }
    if (payloadOffset > length) {
        return false;
    }
    unsigned char* payload = bytes + payloadOffset;
    const size_t n = length - payloadOffset;
    for (size_t i = n / 4; i-- > 0;) {
        unsigned char* word = payload + 4 * i;
        const uint32_t stored = loadLittleEndian32(word);
        key -= stored;
        storeLittleEndian32(word, stored ^ key);
    }
    if ((key >> 16) != (n & 0xFFFFu)) {
        return false;
    }
    if (unpackedSize > kMaxUnpackedScriptSize ||
        unpackedSize > static_cast<uint64_t>(n) * kMaxZlibExpansion) {
        return false;
    }
    libdeflate_decompressor* inflater = decompressor();
    if (inflater == nullptr) {
        return false;
    }
    if (unpackedSize == 0) {
        // zlib's uncompress, given no room, unpacks into a byte of its own and accepts a stream of at most
        // one byte; the result is then one zero byte.
        unsigned char scratch[1];
        size_t produced = 0;
        if (libdeflate_zlib_decompress(inflater, payload, n, scratch, sizeof scratch, &produced) !=
            LIBDEFLATE_SUCCESS) {
            return false;
        }
        return oneZeroByte(allocate);
    }
    unsigned char* output = allocate(unpackedSize);
    return output != nullptr &&
           libdeflate_zlib_decompress(inflater, payload, n, output, unpackedSize, nullptr) == LIBDEFLATE_SUCCESS;
}

}  // namespace

bool decodeScrambledBytecode(unsigned char* bytes, size_t length, ByteBuffer& output) {
    return decodeInto(bytes, length,
                      [&output](size_t size) { return output.allocate(size) ? output.data() : nullptr; });
}

bool decodeScrambledBytecode(unsigned char* bytes, size_t length, std::vector<unsigned char>& output) {
    return decodeInto(bytes, length, [&output](size_t size) {
        output.resize(size);
        return output.data();
    });
}

bool encodeScrambledBytecode(const unsigned char* plain, size_t length, uint16_t lowKeyBits,
                             std::vector<unsigned char>& container) {
    if (length > kMaxUnpackedScriptSize) {
        return false;
    }
    uLongf packedLength = compressBound(static_cast<uLong>(length));
    std::vector<unsigned char> packed(packedLength);
    if (compress2(packed.data(), &packedLength, plain, static_cast<uLong>(length), Z_BEST_COMPRESSION) !=
        Z_OK) {
        return false;
    }
    wrapScrambledPayload(packed.data(), packedLength, static_cast<uint32_t>(length), lowKeyBits, container);
    return true;
}

void wrapScrambledPayload(const unsigned char* stream, size_t n, uint32_t unpackedSize, uint16_t lowKeyBits,
                          std::vector<unsigned char>& container) {
    container.assign(kScrambledHeaderSize + n, 0);
    std::memcpy(container.data(), kSignature, sizeof kSignature);
    storeLittleEndian32(container.data() + 8, unpackedSize);
    storeLittleEndian16(container.data() + 16, kScrambledHeaderSize);
    unsigned char* payload = container.data() + kScrambledHeaderSize;
    if (n > 0) {
        std::memcpy(payload, stream, n);
    }

    // Walk the unscrambling backwards: start from the final running value that the length check wants
    // and scramble from the first word up; the running value left at the end is the initial K.
    uint32_t key = static_cast<uint32_t>(n & 0xFFFFu) << 16 | lowKeyBits;
    for (size_t i = 0; i < n / 4; ++i) {
        unsigned char* word = payload + 4 * i;
        const uint32_t stored = loadLittleEndian32(word) ^ key;
        storeLittleEndian32(word, stored);
        key += stored;
    }
    storeLittleEndian32(container.data() + 12, key);
}
