// AMR (narrow-band) files in the storage format of RFC 4867, section 5: the magic "#!AMR\n" and then one
// frame per 20 ms, each a header byte whose frame type gives the length of the speech bits behind it.
// The service writes recordings of NO_DATA frames (one byte each, silence) and measures files to play.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace voicesdk::amr {

// A file of the given number of silent frames.
std::string silentFile(uint64_t frames);
// The playing time in milliseconds of an AMR file's bytes, or nothing when they are not a well-formed
// AMR file (wrong magic, a reserved frame type, a frame cut short).
std::optional<uint64_t> durationMs(const std::string& bytes);

}  // namespace voicesdk::amr
