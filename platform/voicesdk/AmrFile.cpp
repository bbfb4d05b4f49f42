// AMR files: writing silence and measuring playing time.
#include "platform/voicesdk/AmrFile.h"

#include <cstddef>

namespace voicesdk::amr {
namespace {

constexpr char kMagic[] = "#!AMR\n";
constexpr size_t kMagicLength = sizeof(kMagic) - 1;
constexpr uint64_t kFrameMs = 20;
constexpr unsigned char kNoDataFrame = 15 << 3 | 0x04;  // frame type 15 (NO_DATA), quality bit set

// Bytes of speech bits behind the header byte, by frame type; -1 for the reserved types.
constexpr int kPayloadBytes[16] = {12, 13, 15, 17, 19, 20, 26, 31, 5, -1, -1, -1, -1, -1, -1, 0};

}  // namespace

std::string silentFile(uint64_t frames) {
    std::string file(kMagic, kMagicLength);
    file.append(frames, static_cast<char>(kNoDataFrame));
    return file;
}

std::optional<uint64_t> durationMs(const std::string& bytes) {
    if (bytes.compare(0, kMagicLength, kMagic) != 0) {
        return std::nullopt;
    }
    uint64_t frames = 0;
    size_t position = kMagicLength;
    while (position < bytes.size()) {
        int payload = kPayloadBytes[(static_cast<unsigned char>(bytes[position]) >> 3) & 0x0F];
        if (payload < 0 || bytes.size() - position - 1 < static_cast<size_t>(payload)) {
            return std::nullopt;
        }
        position += 1 + static_cast<size_t>(payload);
        ++frames;
    }
    return frames * kFrameMs;
}

}  // namespace voicesdk::amr
