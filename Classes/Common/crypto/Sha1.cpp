// The message schedule is kept as a 16-word ring, computed as the rounds need it; the round loops are
// unrolled by the compiler (the pragma) so that the word indices become constants.
#include "Classes/Common/crypto/Sha1.h"

#include "Classes/Common/util/ByteOrder.h"
#include "Classes/Common/crypto/DigestBlocks.h"

namespace {

using byteorder::rotateLeft;

// W[t] for t >= 16, computed in place in the ring.
inline std::uint32_t schedule(std::uint32_t* w, int t) {
    w[t & 15] = rotateLeft(w[(t + 13) & 15] ^ w[(t + 8) & 15] ^ w[(t + 2) & 15] ^ w[t & 15], 1);
    return w[t & 15];
}

inline void sha1Round(std::uint32_t a, std::uint32_t& b, std::uint32_t& e, std::uint32_t f, std::uint32_t k,
                      std::uint32_t w) {
    e += rotateLeft(a, 5) + f + k + w;
    b = rotateLeft(b, 30);
}

// Twenty rounds of the parity function (rounds 20-39 and 60-79, which differ only in their constant).
// Forced inline: as a call, the five words would live in memory and the rounds run a third slower.
__attribute__((always_inline)) inline void parityRounds(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c,
                                                        std::uint32_t& d, std::uint32_t& e, std::uint32_t* w,
                                                        int first, std::uint32_t k) {
#pragma GCC unroll 4
    for (int t = first; t < first + 20; t += 5) {
        sha1Round(a, b, e, b ^ c ^ d, k, schedule(w, t));
        sha1Round(e, a, d, a ^ b ^ c, k, schedule(w, t + 1));
        sha1Round(d, e, c, e ^ a ^ b, k, schedule(w, t + 2));
        sha1Round(c, d, b, d ^ e ^ a, k, schedule(w, t + 3));
        sha1Round(b, c, a, c ^ d ^ e, k, schedule(w, t + 4));
    }
}

}  // namespace

void Sha1State::compress(const std::uint8_t* block) {
    std::uint32_t w[16];
    for (int i = 0; i < 16; ++i) {
        w[i] = byteorder::loadBig32(block + 4 * i);
    }
    std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3], e = state_[4];

    // Five rounds per iteration with the roles rotated, so no variable is copied between rounds.
#pragma GCC unroll 4
    for (int t = 0; t < 20; t += 5) {
        sha1Round(a, b, e, d ^ (b & (c ^ d)), 0x5a827999, t < 16 ? w[t] : schedule(w, t));
        sha1Round(e, a, d, c ^ (a & (b ^ c)), 0x5a827999, t + 1 < 16 ? w[t + 1] : schedule(w, t + 1));
        sha1Round(d, e, c, b ^ (e & (a ^ b)), 0x5a827999, t + 2 < 16 ? w[t + 2] : schedule(w, t + 2));
        sha1Round(c, d, b, a ^ (d & (e ^ a)), 0x5a827999, t + 3 < 16 ? w[t + 3] : schedule(w, t + 3));
        sha1Round(b, c, a, e ^ (c & (d ^ e)), 0x5a827999, t + 4 < 16 ? w[t + 4] : schedule(w, t + 4));
    }
    parityRounds(a, b, c, d, e, w, 20, 0x6ed9eba1);
#pragma GCC unroll 4
    for (int t = 40; t < 60; t += 5) {
        sha1Round(a, b, e, (b & c) | (d & (b | c)), 0x8f1bbcdc, schedule(w, t));
        sha1Round(e, a, d, (a & b) | (c & (a | b)), 0x8f1bbcdc, schedule(w, t + 1));
        sha1Round(d, e, c, (e & a) | (b & (e | a)), 0x8f1bbcdc, schedule(w, t + 2));
        sha1Round(c, d, b, (d & e) | (a & (d | e)), 0x8f1bbcdc, schedule(w, t + 3));
        sha1Round(b, c, a, (c & d) | (e & (c | d)), 0x8f1bbcdc, schedule(w, t + 4));
    }
    parityRounds(a, b, c, d, e, w, 60, 0xca62c1d6);

    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
    state_[4] += e;
}

void Sha1State::start() {
    count_[0] = count_[1] = 0;
    state_[0] = 0x67452301;
    state_[1] = 0xefcdab89;
    state_[2] = 0x98badcfe;
    state_[3] = 0x10325476;
    state_[4] = 0xc3d2e1f0;
}

void Sha1State::update(const void* data, std::size_t length) {
    if (length == 0) {
        return;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    const std::size_t position = count_[0] & 63;
    const std::uint64_t total = (std::uint64_t(count_[1]) << 32 | count_[0]) + length;
    count_[0] = static_cast<std::uint32_t>(total);
    count_[1] = static_cast<std::uint32_t>(total >> 32);

    digestblocks::feed(buffer_, position, bytes, length,
                       [this](const std::uint8_t* block) { compress(block); });
}

void Sha1State::finish(std::uint8_t* out) {
    const std::uint64_t bits = (std::uint64_t(count_[1]) << 32 | count_[0]) * 8;
    std::uint8_t tail[72] = {0x80};
    const std::size_t position = count_[0] & 63;
    const std::size_t fill = position < 56 ? 56 - position : 120 - position;
    byteorder::storeBig32(tail + fill, static_cast<std::uint32_t>(bits >> 32));
    byteorder::storeBig32(tail + fill + 4, static_cast<std::uint32_t>(bits));
    update(tail, fill + 8);
    for (int i = 0; i < 5; ++i) {
        byteorder::storeBig32(out + 4 * i, state_[i]);
    }
}

void sha1Digest(std::uint8_t* out, const void* data, std::size_t length) {
    Sha1State state;
    state.start();
    state.update(data, length);
    state.finish(out);
}
