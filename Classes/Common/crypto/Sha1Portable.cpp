// SHA-1 compression for processors without the SHA extensions. The message schedule of a block is
// expanded ahead of the rounds, with the round constant already added, four words at a time in SSE2
// registers (part of every x86-64 processor; a scalar loop elsewhere), while the rounds keep the integer
// units. The schedule stays in registers: written to memory and read back four words at a time, the
// overlapping loads would stall on store forwarding.
#include "Classes/Common/crypto/Sha1Compress.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Classes/Common/util/ByteOrder.h"

namespace sha1 {

namespace {

using byteorder::rotateLeft;

constexpr std::uint32_t kRoundConstants[4] = {0x5a827999, 0x6ed9eba1, 0x8f1bbcdc, 0xca62c1d6};

#if defined(__SSE2__)

inline __m128i loadBigEndianWords(const std::uint8_t* p) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Byte swap of each 32-bit word with SSE2 alone: swap the 16-bit halves, then the bytes of each half.
    const __m128i halves = _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0xB1), 0xB1);
    return _mm_or_si128(_mm_slli_epi16(halves, 8), _mm_srli_epi16(halves, 8));
}

inline __m128i rotateLeft1(__m128i x) { return _mm_or_si128(_mm_slli_epi32(x, 1), _mm_srli_epi32(x, 31)); }

// The schedule of one block, made four words (one group) at a time: wk[t] = W[t] + K.
class Schedule {
  public:
    // Groups 0 to 3: the block's own words.
    void start(const std::uint8_t* block, std::uint32_t* wk) {
        _wk = wk;
        for (int g = 0; g < 4; ++g) {
            _x[g] = loadBigEndianWords(block + 16 * g);
            store(g, _x[g]);
        }
    }

    // Group g (4 to 19). _x holds W[t-16 .. t-1], four words each.
    __attribute__((always_inline)) void group(int g) {
        const __m128i w16 = _x[g & 3];         // W[t-16 .. t-13]
        const __m128i w12 = _x[(g + 1) & 3];   // W[t-12 .. t-9]
        const __m128i w8 = _x[(g + 2) & 3];    // W[t-8 .. t-5]
        const __m128i w4 = _x[(g + 3) & 3];    // W[t-4 .. t-1]
        const __m128i w14 = _mm_castpd_si128(  // W[t-14 .. t-11]
            _mm_shuffle_pd(_mm_castsi128_pd(w16), _mm_castsi128_pd(w12), 1));
        const __m128i w3 = _mm_srli_si128(w4, 4);  // W[t-3 .. t-1], 0
        __m128i w = rotateLeft1(_mm_xor_si128(_mm_xor_si128(w16, w14), _mm_xor_si128(w8, w3)));
        // The last word needs W[t], known only now: rotation distributes over the xor.
        w = _mm_xor_si128(w, rotateLeft1(_mm_slli_si128(w, 12)));
        _x[g & 3] = w;
        store(g, w);
    }

  private:
    void store(int g, __m128i w) {
        _mm_store_si128(reinterpret_cast<__m128i*>(_wk + 4 * g),
                        _mm_add_epi32(w, _mm_set1_epi32(static_cast<int>(kRoundConstants[g / 5]))));
    }

    std::uint32_t* _wk = nullptr;
    __m128i _x[4];
};

#else

// The same in scalar code, one word per group step.
class Schedule {
  public:
    void start(const std::uint8_t* block, std::uint32_t* wk) {
        _wk = wk;
        for (int t = 0; t < 16; ++t) {
            _w[t] = byteorder::loadBig32(block + 4 * t);
            _wk[t] = _w[t] + kRoundConstants[0];
        }
    }

    void group(int g) {
        for (int t = 4 * g; t < 4 * g + 4; ++t) {
            _w[t & 15] = rotateLeft(_w[(t + 13) & 15] ^ _w[(t + 8) & 15] ^ _w[(t + 2) & 15] ^ _w[t & 15], 1);
            _wk[t] = _w[t & 15] + kRoundConstants[t / 20];
        }
    }

  private:
    std::uint32_t* _wk = nullptr;
    std::uint32_t _w[16];
};

#endif

// One round with the roles of the five words rotated by the caller, so no word is ever copied.
__attribute__((always_inline)) inline void round(std::uint32_t a, std::uint32_t& b, std::uint32_t& e,
                                                 std::uint32_t f, std::uint32_t wk) {
    e += rotateLeft(a, 5) + f + wk;
    b = rotateLeft(b, 30);
}

inline std::uint32_t choose(std::uint32_t b, std::uint32_t c, std::uint32_t d) { return d ^ (b & (c ^ d)); }
inline std::uint32_t parity(std::uint32_t b, std::uint32_t c, std::uint32_t d) { return b ^ c ^ d; }
// (b & c) | (d & (b | c)); the two terms (b & c) and (d & (b ^ c)) never share a bit, so they are added,
// which lets the additions of the round start before both are known.
inline std::uint32_t majority(std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return (b & c) + (d & (b ^ c));
}

// Rounds 5u to 5u+4 of one block, and group 4+u of the next block's schedule between them: the rounds
// are one long chain of dependent additions, so the schedule's work fits in beside them.
template <std::uint32_t (*F)(std::uint32_t, std::uint32_t, std::uint32_t)>
__attribute__((always_inline)) inline void fiveRounds(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c,
                                                      std::uint32_t& d, std::uint32_t& e,
                                                      const std::uint32_t* wk, Schedule& next, int u) {
    round(a, b, e, F(b, c, d), wk[0]);
    round(e, a, d, F(a, b, c), wk[1]);
    next.group(4 + u);
    round(d, e, c, F(e, a, b), wk[2]);
    round(c, d, b, F(d, e, a), wk[3]);
    round(b, c, a, F(c, d, e), wk[4]);
}

}  // namespace

void compressPortable(std::uint32_t* state, const std::uint8_t* data, std::size_t blocks) {
    if (blocks == 0) {
        return;
    }
    // Each block's rounds make the next block's schedule; the last block's make a spare one of itself.
    alignas(16) std::uint32_t schedules[2][80];
    Schedule next;
    next.start(data, schedules[0]);
    for (int g = 4; g < 20; ++g) {
        next.group(g);
    }
    for (std::size_t i = 0; i < blocks; ++i) {
        const std::uint32_t* wk = schedules[i & 1];
        next.start(i + 1 < blocks ? data + 64 * (i + 1) : data + 64 * i, schedules[(i + 1) & 1]);
        std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
#pragma GCC unroll 16
        for (int u = 0; u < 16; ++u) {
            if (u < 4) {
                fiveRounds<choose>(a, b, c, d, e, wk + 5 * u, next, u);
            } else if (u < 8 || u >= 12) {
                fiveRounds<parity>(a, b, c, d, e, wk + 5 * u, next, u);
            } else {
                fiveRounds<majority>(a, b, c, d, e, wk + 5 * u, next, u);
            }
        }
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
    }
}

}  // namespace sha1
