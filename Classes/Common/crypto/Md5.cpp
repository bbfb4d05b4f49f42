// The compression is written out round by round: the digest of a 1 MiB buffer is benchmarked against
// OpenSSL's. Whole blocks of the caller's data are compressed in place; only a partial block is copied.
#include "Classes/Common/crypto/Md5.h"

#include "Classes/Common/util/ByteOrder.h"
#include "Classes/Common/crypto/DigestBlocks.h"
#include "Classes/Common/util/TextUtility.h"

namespace {

using byteorder::loadLittle32;
using byteorder::rotateLeft;

// Computes MD5 digests, of one buffer through md5Digest or as hexadecimal text through md5Hex.
// reset sets the starting state, update feeds data through digestblocks::feed into compress, and
// finish pads, appends the length and writes out the digest. The bit count in count_ also gives
// the fill position of buffer_, so the calls must come in that order, and a finished context needs
// reset before new data.
const std::uint8_t kPadding[64] = {0x80};

// One step: a = b + ((a + f + x + t) <<< s).
inline void step(std::uint32_t& a, std::uint32_t b, std::uint32_t f, std::uint32_t x, std::uint32_t t,
                 int s) {
    // The sums wrap modulo 2^32, as MD5 requires, which is why every operand is unsigned.
    a = b + rotateLeft(a + f + x + t, s);
}
// Chooses bit by bit: c where b is 1, d where b is 0. For b = 0xF0, c = 0xAA and d = 0x55 the
// result is 0xA5.
inline std::uint32_t roundF(std::uint32_t b, std::uint32_t c, std::uint32_t d) { return d ^ (b & (c ^ d)); }
// (b & d) | (c & ~d); the two terms never share a bit, so they may be added, which shortens the chain.
inline std::uint32_t roundG(std::uint32_t b, std::uint32_t c, std::uint32_t d) { return (b & d) + (c & ~d); }
inline std::uint32_t roundH(std::uint32_t b, std::uint32_t c, std::uint32_t d) { return b ^ c ^ d; }
// Inverts c wherever b is 1 or d is 0.
inline std::uint32_t roundI(std::uint32_t b, std::uint32_t c, std::uint32_t d) { return c ^ (b | ~d); }

}  // namespace

// Mixes one 64-byte block into state_ in four rounds of 16 steps. It leaves count_ alone, which
// update has already advanced for the whole input.
void Md5Context::compress(const std::uint8_t* block) {
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i) {
        // Words are little-endian whatever the host: the padded text "abc" starts with the word
        // 0x80636261.
        x[i] = loadLittle32(block + 4 * i);
    }
    std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];

    // Instead of moving the four values along after each step, the argument order rotates: a, d, c
    // and b are updated in turn. Each step uses the one before it, so the lines cannot be
    // reordered. This round takes the words in order.
    step(a, b, roundF(b, c, d), x[0], 0xd76aa478, 7);
    step(d, a, roundF(a, b, c), x[1], 0xe8c7b756, 12);
    step(c, d, roundF(d, a, b), x[2], 0x242070db, 17);
    step(b, c, roundF(c, d, a), x[3], 0xc1bdceee, 22);
    step(a, b, roundF(b, c, d), x[4], 0xf57c0faf, 7);
    step(d, a, roundF(a, b, c), x[5], 0x4787c62a, 12);
    step(c, d, roundF(d, a, b), x[6], 0xa8304613, 17);
    step(b, c, roundF(c, d, a), x[7], 0xfd469501, 22);
    step(a, b, roundF(b, c, d), x[8], 0x698098d8, 7);
    step(d, a, roundF(a, b, c), x[9], 0x8b44f7af, 12);
    step(c, d, roundF(d, a, b), x[10], 0xffff5bb1, 17);
    step(b, c, roundF(c, d, a), x[11], 0x895cd7be, 22);
    step(a, b, roundF(b, c, d), x[12], 0x6b901122, 7);
    step(d, a, roundF(a, b, c), x[13], 0xfd987193, 12);
    step(c, d, roundF(d, a, b), x[14], 0xa679438e, 17);
    step(b, c, roundF(c, d, a), x[15], 0x49b40821, 22);

    // Step i of this round, from 0, takes word (5 * i + 1) mod 16: 1, 6, 11, then 16 mod 16 = 0.
    step(a, b, roundG(b, c, d), x[1], 0xf61e2562, 5);
    step(d, a, roundG(a, b, c), x[6], 0xc040b340, 9);
    step(c, d, roundG(d, a, b), x[11], 0x265e5a51, 14);
    step(b, c, roundG(c, d, a), x[0], 0xe9b6c7aa, 20);
    step(a, b, roundG(b, c, d), x[5], 0xd62f105d, 5);
    step(d, a, roundG(a, b, c), x[10], 0x02441453, 9);
    step(c, d, roundG(d, a, b), x[15], 0xd8a1e681, 14);
    step(b, c, roundG(c, d, a), x[4], 0xe7d3fbc8, 20);
    step(a, b, roundG(b, c, d), x[9], 0x21e1cde6, 5);
    step(d, a, roundG(a, b, c), x[14], 0xc33707d6, 9);
    step(c, d, roundG(d, a, b), x[3], 0xf4d50d87, 14);
    step(b, c, roundG(c, d, a), x[8], 0x455a14ed, 20);
    step(a, b, roundG(b, c, d), x[13], 0xa9e3e905, 5);
    step(d, a, roundG(a, b, c), x[2], 0xfcefa3f8, 9);
    step(c, d, roundG(d, a, b), x[7], 0x676f02d9, 14);
    step(b, c, roundG(c, d, a), x[12], 0x8d2a4c8a, 20);

    // Here the word is (3 * i + 5) mod 16: 5, 8, 11, 14, then 17 mod 16 = 1.
    step(a, b, roundH(b, c, d), x[5], 0xfffa3942, 4);
    step(d, a, roundH(a, b, c), x[8], 0x8771f681, 11);
    step(c, d, roundH(d, a, b), x[11], 0x6d9d6122, 16);
    step(b, c, roundH(c, d, a), x[14], 0xfde5380c, 23);
    step(a, b, roundH(b, c, d), x[1], 0xa4beea44, 4);
    step(d, a, roundH(a, b, c), x[4], 0x4bdecfa9, 11);
    step(c, d, roundH(d, a, b), x[7], 0xf6bb4b60, 16);
    step(b, c, roundH(c, d, a), x[10], 0xbebfbc70, 23);
    step(a, b, roundH(b, c, d), x[13], 0x289b7ec6, 4);
    step(d, a, roundH(a, b, c), x[0], 0xeaa127fa, 11);
    step(c, d, roundH(d, a, b), x[3], 0xd4ef3085, 16);
    step(b, c, roundH(c, d, a), x[6], 0x04881d05, 23);
    step(a, b, roundH(b, c, d), x[9], 0xd9d4d039, 4);
    step(d, a, roundH(a, b, c), x[12], 0xe6db99e5, 11);
    step(c, d, roundH(d, a, b), x[15], 0x1fa27cf8, 16);
    step(b, c, roundH(c, d, a), x[2], 0xc4ac5665, 23);

    // Here the word is 7 * i mod 16: 0, 7, 14, then 21 mod 16 = 5.
    step(a, b, roundI(b, c, d), x[0], 0xf4292244, 6);
    step(d, a, roundI(a, b, c), x[7], 0x432aff97, 10);
    step(c, d, roundI(d, a, b), x[14], 0xab9423a7, 15);
    step(b, c, roundI(c, d, a), x[5], 0xfc93a039, 21);
    step(a, b, roundI(b, c, d), x[12], 0x655b59c3, 6);
    step(d, a, roundI(a, b, c), x[3], 0x8f0ccc92, 10);
    step(c, d, roundI(d, a, b), x[10], 0xffeff47d, 15);
    step(b, c, roundI(c, d, a), x[1], 0x85845dd1, 21);
    step(a, b, roundI(b, c, d), x[8], 0x6fa87e4f, 6);
    step(d, a, roundI(a, b, c), x[15], 0xfe2ce6e0, 10);
    step(c, d, roundI(d, a, b), x[6], 0xa3014314, 15);
    step(b, c, roundI(c, d, a), x[13], 0x4e0811a1, 21);
    step(a, b, roundI(b, c, d), x[4], 0xf7537e82, 6);
    step(d, a, roundI(a, b, c), x[11], 0xbd3af235, 10);
    step(c, d, roundI(d, a, b), x[2], 0x2ad7d2bb, 15);
    step(b, c, roundI(c, d, a), x[9], 0xeb86d391, 21);

    // Adding to the old state, not replacing it, chains the blocks and keeps the steps, reversible
    // on their own, from being run backwards.
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
}

void Md5Context::reset() {
    // A zero count also marks buffer_ as empty, so its old bytes need no clearing.
    count_[0] = count_[1] = 0;
    state_[0] = 0x67452301;
    state_[1] = 0xefcdab89;
    state_[2] = 0x98badcfe;
    state_[3] = 0x10325476;
}

void Md5Context::update(const void* data, std::size_t length) {
    // Empty input may come with a null pointer, as from a default string_view, and must not reach
    // the copying code.
    if (length == 0) {
        return;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // Taken before the count advances. After 70 bytes the count is 560 bits; 560 >> 3 = 70, and 70
    // & 63 = 6 bytes are waiting in the buffer.
    const std::size_t position = (count_[0] >> 3) & 63;
    // Joining the halves lets the carry pass into the upper one, and widening length first keeps
    // the product from overflowing a 32-bit size_t.
    const std::uint64_t bits = (std::uint64_t(count_[1]) << 32 | count_[0]) + std::uint64_t(length) * 8;
    count_[0] = static_cast<std::uint32_t>(bits);
    count_[1] = static_cast<std::uint32_t>(bits >> 32);

    digestblocks::feed(buffer_, position, bytes, length,
                       [this](const std::uint8_t* block) { compress(block); });
}

void Md5Context::finish() {
    std::uint8_t bitCount[8];
    // Saved before padding, because update counts the padding too and the digest must cover the
    // message's own length.
    byteorder::storeLittle32(bitCount, count_[0]);
    byteorder::storeLittle32(bitCount + 4, count_[1]);
    const std::size_t position = (count_[0] >> 3) & 63;
    // Fills up to byte 56 of a block, always adding at least the 0x80 byte: with 3 bytes waiting
    // it adds 53, with 56 it adds 64, the whole of kPadding, and runs into another block.
    update(kPadding, position < 56 ? 56 - position : 120 - position);
    // These eight bytes complete the last block, so it is compressed here and state_ is final for
    // the loop below.
    update(bitCount, 8);
    for (int i = 0; i < 4; ++i) {
        byteorder::storeLittle32(digest_ + 4 * i, state_[i]);
    }
}

// The reset lets one context serve many buffers. The result points into this object, so it lasts
// only as long as the context and changes with the next digest.
const std::uint8_t* Md5Context::md5Digest(const void* data, std::size_t length) {
    reset();
    update(data, length);
    finish();
    return digest_;
}

std::string md5Hex(std::string_view text) {
    Md5Context context;
    std::string hex;
    bytesToHex(context.md5Digest(text.data(), text.size()), Md5Context::kDigestSize, hex, false);
    return hex;
}
