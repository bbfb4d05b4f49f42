// The SHA-1 state and its buffering; the compression itself is one of the functions of Sha1Compress.h,
// chosen once from the processor's features.
#include "Classes/Common/crypto/Sha1.h"

#include <atomic>

#include "Classes/Common/crypto/DigestBlocks.h"
#include "Classes/Common/crypto/Sha1Compress.h"
#include "Classes/Common/util/ByteOrder.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace sha1 {

namespace {

// Computes SHA-1 digests through start, then update as often as needed, then finish. Update counts
// the bytes and hands whole 64-byte blocks to the compression function held in active(); finish
// sends its padding through update as well. That function pointer is shared by the whole program,
// filled on first use from the processor's features and changed by forcePath and resetPath, while
// each digest's count, chaining values and buffer belong to its own object.
bool detectShaInstructions() {
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
        return false;
    }
    const bool ssse3 = (ecx & bit_SSSE3) != 0, sse41 = (ecx & bit_SSE4_1) != 0;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) {
        return false;
    }
    return ssse3 && sse41 && (ebx & bit_SHA) != 0;
#else
    return false;
#endif
}

CompressFunction chosenFromFeatures() {
    return shaInstructionsAvailable() ? compressShaInstructions : compressPortable;
}

std::atomic<CompressFunction>& active() {
    static std::atomic<CompressFunction> function{chosenFromFeatures()};
    return function;
}

}  // namespace

bool shaInstructionsAvailable() {
    static const bool available = detectShaInstructions();
    return available;
}

// Relaxed order is enough: the pointer is the only thing shared, and no other data is published
// with it.
CompressFunction activeCompress() { return active().load(std::memory_order_relaxed); }

bool forcePath(Path path) {
    // Running the SHA instructions on a processor without them would fault, so the request is
    // refused.
    if (path == Path::ShaInstructions && !shaInstructionsAvailable()) {
        return false;
    }
    active().store(path == Path::ShaInstructions ? compressShaInstructions : compressPortable,
                   std::memory_order_relaxed);
    return true;
}

void resetPath() { active().store(chosenFromFeatures(), std::memory_order_relaxed); }

}  // namespace sha1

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
    // Taken before the count moves on: it is how many bytes already wait in buffer_.
    const std::size_t position = count_[0] & 63;
    const std::uint64_t total = (std::uint64_t(count_[1]) << 32 | count_[0]) + length;
    count_[0] = static_cast<std::uint32_t>(total);
    count_[1] = static_cast<std::uint32_t>(total >> 32);

    const sha1::CompressFunction compress = sha1::activeCompress();
    digestblocks::feedRuns(buffer_, position, bytes, length,
                           [this, compress](const std::uint8_t* blocks, std::size_t count) {
                               compress(state_, blocks, count);
                           });
}

void Sha1State::finish(std::uint8_t* out) {
    // Must be computed before the update below, which adds the padding to count_.
    const std::uint64_t bits = (std::uint64_t(count_[1]) << 32 | count_[0]) * 8;
    std::uint8_t tail[72] = {0x80};
    const std::size_t position = count_[0] & 63;
    // Brings the total to 56 modulo 64, leaving 8 bytes for the bit count. Position 3 gives 53,
    // and 3 + 53 + 8 = 64; position 56 has no room left, gives 64 and needs the full 72 bytes of
    // tail.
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
