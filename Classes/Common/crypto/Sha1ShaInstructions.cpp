// SHA-1 compression on the processor's SHA extensions. Compiled for those instructions through target
// attributes only, so the rest of the program runs on any x86-64 processor; Sha1.cpp calls this only after
// checking the feature bits. Each step of four rounds finishes the schedule words of the next step
// (sha1msg1, xor, sha1msg2) while sha1rnds4 works, as the instructions were laid out for.
#include "Classes/Common/crypto/Sha1Compress.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <utility>

#define SHA1_TARGET __attribute__((target("sha,sse4.1,ssse3"), always_inline)) inline

namespace sha1 {

namespace {

struct Lanes {
    __m128i abcd;
    __m128i previous;  // abcd before the last step: sha1nexte derives the next E from it
    __m128i e0;
    __m128i message[4];  // schedule words 4g .. 4g+3 of step g live in message[g % 4]
};

// Step g (rounds 4g to 4g+3).
template <int G>
SHA1_TARGET void step(Lanes& l) {
    const __m128i words = l.message[G % 4];
    __m128i e;
    if constexpr (G == 0) {
        e = _mm_add_epi32(l.e0, words);
    } else {
        e = _mm_sha1nexte_epu32(l.previous, words);
    }
    l.previous = l.abcd;
    l.abcd = _mm_sha1rnds4_epu32(l.abcd, e, G / 5);
    if constexpr (G >= 3 && G <= 18) {
        l.message[(G + 1) % 4] = _mm_sha1msg2_epu32(l.message[(G + 1) % 4], words);
    }
    if constexpr (G >= 2 && G <= 17) {
        l.message[(G + 2) % 4] = _mm_xor_si128(l.message[(G + 2) % 4], words);
    }
    if constexpr (G >= 1 && G <= 16) {
        l.message[(G + 3) % 4] = _mm_sha1msg1_epu32(l.message[(G + 3) % 4], words);
    }
}

template <int... G>
SHA1_TARGET void allSteps(Lanes& l, std::integer_sequence<int, G...>) {
    (step<G>(l), ...);
}

}  // namespace

__attribute__((target("sha,sse4.1,ssse3"))) void compressShaInstructions(std::uint32_t* state,
                                                                         const std::uint8_t* data,
                                                                         std::size_t blocks) {
    // Reverses the bytes of the whole vector: each word becomes big-endian and word 0 the top lane.
    const __m128i reverse = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
    Lanes l;
    l.abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
    l.e0 = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
    for (; blocks > 0; --blocks, data += 64) {
        const __m128i abcdBefore = l.abcd;
        const __m128i eBefore = l.e0;
        for (int i = 0; i < 4; ++i) {
            l.message[i] =
                _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)), reverse);
        }
        allSteps(l, std::make_integer_sequence<int, 20>{});
        l.e0 = _mm_sha1nexte_epu32(l.previous, eBefore);
        l.abcd = _mm_add_epi32(l.abcd, abcdBefore);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(l.abcd, 0x1B));
    state[4] = static_cast<std::uint32_t>(_mm_extract_epi32(l.e0, 3));
}

}  // namespace sha1

#else

namespace sha1 {

// Never chosen: shaInstructionsAvailable() is false on other processors.
void compressShaInstructions(std::uint32_t* state, const std::uint8_t* data, std::size_t blocks) {
    compressPortable(state, data, blocks);
}

}  // namespace sha1

#endif
