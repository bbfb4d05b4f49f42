// The block cipher's eight tables, fixed once for this system. Every entry of a permutation or choice
// table is a one-based bit position; the substitution boxes are laid out box by box, row by row (entry
// 64 * box + 16 * row + column). Stored role data can only be read with the tables that wrote it: never
// change a value. The final permutation is the inverse of the initial one, which decryption relies on;
// the golden vectors of the tests guard all of this.
#pragma once

#include <cstdint>

namespace blockcipher {

// clang-format off
// 56 of the 64 key bits, the first 28 forming the left half, the other 28 the right half.
inline constexpr std::uint8_t kKeyChoice[56] = {
    21, 11, 25, 38, 61, 22, 29, 52, 64, 23, 36, 46, 28, 31,
     2, 47, 27, 60,  9, 62, 12, 16,  6, 26, 51, 57, 20, 44,
    39, 24, 54, 14,  7, 18, 34, 56, 43, 58, 40, 10, 63,  4,
    48, 37,  1,  8, 42, 30, 35, 15, 33, 53, 32, 50,  5, 19,
};

// Left rotation of both halves before each round's key is chosen (28 in all: the halves come back round).
inline constexpr std::uint8_t kRotationCounts[16] = {
     1,  2,  2,  2,  2,  2,  1,  2,  2,  2,  2,  1,  2,  1,  2,  2,
};

// 48 of the 56 bits of the two halves joined: 24 from each half.
inline constexpr std::uint8_t kRoundKeyChoice[48] = {
    50, 34, 38,  1, 47,  3, 52, 19, 40,  7,  9, 53,
    27, 46, 18, 54,  8, 15, 49, 51, 26, 36, 25, 48,
    11, 14,  6, 56, 28, 31, 32, 13, 20, 35, 33, 41,
    39,  2, 42, 45, 21, 23, 22, 29, 16, 17, 30,  5,
};

inline constexpr std::uint8_t kInitialPermutation[64] = {
     2, 43, 18, 19, 12, 20, 49, 55, 16, 39, 22, 59, 31, 64, 51, 61,
    45, 23, 27, 60, 48, 46, 54,  8, 56, 32, 38, 36, 13, 58,  7, 15,
    40, 33, 29, 30,  9, 35,  1,  3,  6, 24, 50, 26, 10, 14, 44,  4,
    62,  5, 21, 17, 47, 34, 41, 42, 53, 25, 63, 57, 11, 28, 37, 52,
};

// Each of the 32 bits of a half once, 16 of them twice.
inline constexpr std::uint8_t kExpansion[48] = {
    20, 32, 18, 25, 10, 26,  4, 13,  3, 14,  7, 13,
    28, 22, 31,  2, 24,  2, 12, 20, 11, 15, 29, 17,
    24, 27, 10, 29, 21,  6, 17, 23, 19, 12, 15, 30,
     5,  3, 14, 11,  9, 16, 18,  1,  4, 28,  8, 22,
};

// Each row is a permutation of 0-15.
inline constexpr std::uint8_t kSubstitutionBoxes[512] = {
    15,  9,  3,  0, 11, 14,  7, 12,  8,  6,  4, 13,  5,  2,  1, 10,
     8,  3,  6,  1,  7, 13,  2, 15,  4, 10,  9,  0,  5, 14, 12, 11,
    12, 10,  7,  1, 14, 13,  3,  6,  4, 15,  9,  2,  5,  0,  8, 11,
     2,  6,  4, 15,  3,  5,  7,  1, 10,  8, 11,  9, 12, 14,  0, 13,
    14, 11,  7,  0,  2, 12,  1,  9,  8,  5, 15, 13,  6, 10,  4,  3,
     8,  0,  9, 10,  3,  5,  6, 11,  4, 12, 15, 13, 14,  1,  7,  2,
     6,  4, 11,  2, 12,  1, 10, 15,  5, 13,  0,  3, 14,  7,  8,  9,
     7,  8,  0, 14, 10,  4,  6, 15,  9,  5,  3,  1, 11, 13,  2, 12,
     9,  5, 10,  1, 14,  4,  3,  6,  7,  2,  0, 11, 15,  8, 12, 13,
     0, 15,  8,  6,  1,  5, 14, 12, 10, 13,  3,  2,  9,  4,  7, 11,
    11,  8,  6, 12,  3,  4,  1,  5, 13,  2,  9,  7,  0, 10, 15, 14,
    15, 13,  9,  0, 11,  1,  7, 12, 14,  5,  2,  8,  6,  3, 10,  4,
     2,  8, 10, 12,  3, 14,  5, 15,  0,  4,  9, 13,  6,  7,  1, 11,
     5, 14, 15,  6, 11,  7,  9, 13, 10, 12,  8,  1,  4,  0,  3,  2,
     0,  5,  1, 11, 14, 10, 13,  4,  8,  2, 12,  9, 15,  7,  3,  6,
     3,  1,  9,  8, 14, 10,  0, 13,  5,  7, 12,  4, 11, 15,  2,  6,
    15,  6, 13, 10,  8, 14,  7, 11,  4,  9,  0,  2,  5,  1,  3, 12,
     1,  8,  4, 14,  0, 11,  9, 12, 15, 13,  6, 10,  2,  7,  3,  5,
     8,  4, 15,  3,  6,  1,  0,  9, 10,  5,  7, 11, 12, 14, 13,  2,
    11,  0,  7,  8,  5, 13, 10,  6,  9, 15,  2, 14, 12,  4,  3,  1,
     9,  6, 12,  1, 15,  2, 11, 14,  0,  7, 10,  8,  5,  3, 13,  4,
     6, 11, 14, 12,  9,  7,  3,  1,  5,  2,  0, 10, 15,  8, 13,  4,
     4,  2,  5, 10, 11,  7,  0,  9, 15, 12,  3, 14,  1,  8,  6, 13,
    15, 10,  1,  5,  7, 11, 14,  0,  6, 12,  2,  3, 13,  4,  8,  9,
     3, 12,  1,  9, 10,  2,  0,  5,  8, 14, 11, 13,  7, 15,  6,  4,
    14,  4,  3,  2, 10,  1,  8, 12,  9, 15,  7, 11,  5,  0, 13,  6,
    15,  5,  4,  6,  2,  1,  3,  8, 11, 12, 14, 13,  9,  0, 10,  7,
    11,  9,  4,  3, 13, 15, 12,  2, 14,  5,  0,  8, 10,  7,  6,  1,
     8, 11,  4,  6,  9, 15, 12,  3,  0, 10, 13, 14,  2,  5,  7,  1,
     9, 14,  8, 11,  7, 15,  0,  2,  4,  3, 13, 10,  1,  5, 12,  6,
     2,  5, 11,  9, 12, 14,  1,  8,  3,  6,  7, 10, 13,  4,  0, 15,
    15,  0, 13,  9,  6, 12,  5,  1, 10,  7, 11,  8,  4,  2, 14,  3,
};

inline constexpr std::uint8_t kRoundPermutation[32] = {
    25, 20, 14, 19, 13,  4, 21, 10,  8, 16,  6,  9, 12,  7, 15, 18,
    32,  5,  2, 28, 30, 26, 23, 22, 11, 17, 29, 31,  3, 27,  1, 24,
};

// The inverse of kInitialPermutation.
inline constexpr std::uint8_t kFinalPermutation[64] = {
    39,  1, 40, 48, 50, 41, 31, 24, 37, 45, 61,  5, 29, 46, 32,  9,
    52,  3,  4,  6, 51, 11, 18, 42, 58, 44, 19, 62, 35, 36, 13, 26,
    34, 54, 38, 28, 63, 27, 10, 33, 55, 56,  2, 47, 17, 22, 53, 21,
     7, 43, 15, 64, 57, 23,  8, 25, 60, 30, 12, 20, 16, 49, 59, 14,
};
// clang-format on

}  // namespace blockcipher
