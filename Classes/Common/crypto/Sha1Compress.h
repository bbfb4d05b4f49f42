// The SHA-1 compression functions behind Sha1State, and the choice between them: the processor's SHA
// instructions where it has them, checked once at first use, and portable code everywhere else. Tests and
// benchmarks force one path to check or time it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sha1 {

// Compresses `blocks` whole 64-byte blocks into the five chaining values.
using CompressFunction = void (*)(std::uint32_t* state, const std::uint8_t* data, std::size_t blocks);

void compressPortable(std::uint32_t* state, const std::uint8_t* data, std::size_t blocks);
// Only callable where shaInstructionsAvailable() is true.
void compressShaInstructions(std::uint32_t* state, const std::uint8_t* data, std::size_t blocks);

enum class Path { Portable, ShaInstructions };

// True when this processor has the SHA extensions (and the SSSE3 and SSE4.1 that the code around them
// uses); always false where the code was not built for x86.
bool shaInstructionsAvailable();

// The function every digest uses: chosen on first use, or as forced.
CompressFunction activeCompress();

// Makes every later digest use the given path; false (and nothing changed) when the processor lacks it.
bool forcePath(Path path);
// Back to the choice made from the processor's features.
void resetPath();

}  // namespace sha1
