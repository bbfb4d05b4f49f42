// File work of the simulated service: reading a file with a bound on its size, and writing one under a
// temporary name in the same directory, renamed over the target only when complete, so that a failure
// never leaves a partial or truncated file at the target.
#pragma once

#include <cstdint>
#include <string>

namespace voicesdk::files {

// The largest file the service reads (voice messages are far smaller).
constexpr uint64_t kMaxFileBytes = 32u << 20;

// The file's bytes; false when it cannot be opened or read, is no regular file, or is too large.
bool read(const std::string& path, std::string& bytes);
// Writes the bytes through a temporary name; false (leaving the target as it was) on any failure.
bool writeReplacing(const std::string& path, const std::string& bytes);

}  // namespace voicesdk::files
