// Unscrambling and packing of the scrambled compiled-script container.
#include "manual/ScrambledScript.h"

#include <zlib.h>

#include <cstring>

#include "manual/LittleEndian.h"

namespace {
const unsigned char kSignature[4] = {0xFF, 'Q', 'M', 'X'};
}  // namespace

bool decodeScrambledBytecode(unsigned char* bytes, size_t length, std::vector<unsigned char>& output) {
    if (bytes == nullptr || length < kScrambledHeaderSize ||
        std::memcmp(bytes, kSignature, sizeof kSignature) != 0) {
        return false;
    }
    const uint32_t unpackedSize = loadLittleEndian32(bytes + 8);
    uint32_t key = loadLittleEndian32(bytes + 12);
    const size_t payloadOffset = loadLittleEndian16(bytes + 16);
    if (payloadOffset == length) {
        output.assign(1, 0);
        return true;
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
    output.assign(unpackedSize == 0 ? 1 : unpackedSize, 0);
    uLongf produced = unpackedSize;
    if (uncompress(output.data(), &produced, payload, static_cast<uLong>(n)) != Z_OK ||
        produced != unpackedSize) {
        return false;
    }
    return true;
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
    container.assign(kScrambledHeaderSize + packedLength, 0);
    std::memcpy(container.data(), kSignature, sizeof kSignature);
    storeLittleEndian32(container.data() + 8, static_cast<uint32_t>(length));
    storeLittleEndian16(container.data() + 16, kScrambledHeaderSize);
    unsigned char* payload = container.data() + kScrambledHeaderSize;
    std::memcpy(payload, packed.data(), packedLength);

    // Walk the unscrambling backwards: start from the final running value that the length check wants
    // and scramble from the first word up; the running value left at the end is the initial K.
    uint32_t key = static_cast<uint32_t>(packedLength & 0xFFFFu) << 16 | lowKeyBits;
    for (size_t i = 0; i < packedLength / 4; ++i) {
        unsigned char* word = payload + 4 * i;
        const uint32_t stored = loadLittleEndian32(word) ^ key;
        storeLittleEndian32(word, stored);
        key += stored;
    }
    storeLittleEndian32(container.data() + 12, key);
    return true;
}
