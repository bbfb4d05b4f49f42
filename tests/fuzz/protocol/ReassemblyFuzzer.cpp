// Fuzzes reassembly over a sequence of fragments for one connection. The input is a little program: each
// step sends raw bytes as a fragment, sends a fragment built from fuzzed trailer fields (so that index,
// sizes and header fields reach the merge checks), sends some pieces of a properly encoded message, or
// advances the clock. Keys come from a small set so that steps collide on the same packets. Caps are small
// so that the limits are hit; the map's own counts are checked after every step.
//
// The per-input cost is kept to what the code under test does: message payloads are copied from fixed
// pools instead of being made byte by byte, a message is encoded (zlib included) once for its parameters
// and then taken from a cache, at most a few encoded messages are sent per input, and a delivered message
// is read whole with one copy.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "Classes/Common/protocol/FragmentWriter.h"
#include "Classes/Common/protocol/PacketReassembler.h"

using namespace msgcodec;
using Bytes = std::vector<uint8_t>;

namespace {

class Input {
  public:
    Input(const uint8_t* data, size_t size) : _data(data), _size(size) {}
    bool Empty() const { return _at >= _size; }
    uint8_t Byte() { return _at < _size ? _data[_at++] : 0; }
    // Little-endian; each byte is read in its own statement, since the operands of | are unordered.
    uint32_t U16() {
        const uint32_t low = Byte();
        return low | static_cast<uint32_t>(Byte()) << 8;
    }
    uint32_t U32() {
        const uint32_t low = U16();
        return low | U16() << 16;
    }
    Bytes Take(size_t n) {
        Bytes out(n, 0);
        const size_t have = std::min(n, _size - std::min(_at, _size));
        if (have > 0) {
            std::memcpy(out.data(), _data + _at, have);
        }
        _at += have;
        return out;
    }

  private:
    const uint8_t* _data;
    size_t _size;
    size_t _at = 0;
};

void SetKey(Bytes* fragment, uint8_t which) {
    uint8_t* key = fragment->data() + fragment->size() - kTrailerSize;
    std::memset(key, 0, kPacketKeySize);
    key[15] = static_cast<uint8_t>(which % 3);
}

Bytes SynthesisedFragment(Input& in) {
    const uint8_t keyChoice = in.Byte();
    const uint8_t h = static_cast<uint8_t>(in.Byte() % 4 == 0 ? in.Byte() : 8);
    const uint16_t id = in.Byte() & 1 ? 0xFFFF : 0x2100;
    const uint8_t flags = static_cast<uint8_t>(in.Byte() | kFlagFragment);
    const uint32_t total = in.Byte() & 1 ? in.U32() : in.U16();
    const uint32_t assembled = in.Byte() & 1 ? in.U32() : in.U16();
    const uint32_t index = in.Byte() & 1 ? in.U32() : in.Byte() % 8;
    const size_t piece = std::min<size_t>(in.U16() % 6100, 6000);
    Bytes f(std::max<size_t>(h, kHeaderSize), 0);
    f[kFlagsOffset] = flags;
    f[kHeaderLengthOffset] = h;
    f[kKeyOffset] = in.Byte();
    WriteU16(f.data() + kIdOffset, id);
    const Bytes body = in.Take(piece);
    f.insert(f.end(), body.begin(), body.end());
    f.resize(f.size() + kTrailerSize);
    WriteU16(f.data(), static_cast<uint16_t>(f.size()));
    WriteU32(f.data() + f.size() - 12, total);
    WriteU32(f.data() + f.size() - 8, assembled);
    WriteU32(f.data() + f.size() - 4, index);
    SetKey(&f, keyChoice);
    return f;
}

// Payload sources: random bytes (compression cannot shrink them, so the writer drops its compression
// flag), bytes of 16 symbols (about half their size compressed, so a compressed message still spans
// several pieces) and a 16-byte pattern repeated (compresses to one piece).
constexpr size_t kMaxPayload = 20000;
constexpr size_t kPoolSize = kMaxPayload + 256;

struct Pools {
    Bytes random = Bytes(kPoolSize);
    Bytes symbols = Bytes(kPoolSize);
    Pools() {
        uint32_t state = 0x9E3779B9u;
        for (size_t i = 0; i < kPoolSize; ++i) {
            state = state * 1103515245u + 12345u;
            random[i] = static_cast<uint8_t>(state >> 24);
            symbols[i] = static_cast<uint8_t>(0x30 | (random[i] & 0x0F));
        }
    }
};

void FillPayload(uint8_t* out, size_t n, uint8_t kind, uint8_t offset) {
    static const Pools pools;
    if (kind == 0) {
        std::memcpy(out, pools.random.data() + offset, std::min<size_t>(n, 16));
        for (size_t filled = 16; filled < n; filled *= 2) {
            std::memcpy(out + filled, out, std::min(filled, n - filled));
        }
    } else {
        std::memcpy(out, (kind == 1 ? pools.symbols : pools.random).data() + offset, n);
    }
}

// The fragments of one encoded message, made by the writer once for each set of parameters.
const std::vector<Bytes>& EncodedMessage(uint8_t flags, uint8_t kind, uint8_t offset, uint8_t startKey,
                                         size_t size) {
    static std::map<uint64_t, std::vector<Bytes>> cache;
    const uint64_t key = flags | static_cast<uint64_t>(kind) << 8 | static_cast<uint64_t>(offset) << 16 |
                         static_cast<uint64_t>(startKey) << 24 | static_cast<uint64_t>(size) << 32;
    const auto found = cache.find(key);
    if (found != cache.end()) {
        return found->second;
    }
    if (cache.size() >= 256) {
        cache.clear();
    }
    Bytes message(size, 0);
    message[kIdOffset] = 0x20;
    FillPayload(message.data() + kHeaderSize, size - kHeaderSize, kind, offset);
    CMsgPacket packet(static_cast<uint32_t>(size));
    std::vector<Bytes> fragments;
    if (!packet.Write(message.data(), static_cast<uint32_t>(size)) || !packet.EncodeWithKey(flags, startKey) ||
        !CutFragments(packet, &fragments)) {
        fragments.clear();
    }
    return cache.emplace(key, std::move(fragments)).first->second;
}

// Some of the pieces of an encoded message, in an order and with repeats chosen by the input.
void QueueEncodedFragments(Input& in, std::vector<Bytes>* queue) {
    const uint8_t keyChoice = in.Byte();
    const uint8_t flags = in.Byte() & (kFlagXor | kFlagSubstitution | kFlagCompression);
    const uint8_t kind = in.Byte() % 3;
    const uint8_t offset = in.Byte();
    const size_t size = kHeaderSize + in.U16() % (kMaxPayload + 1);
    const std::vector<Bytes>& pieces = EncodedMessage(flags, kind, offset, in.Byte(), size);
    for (size_t i = 0; i < pieces.size() + 2 && !pieces.empty(); ++i) {
        const uint8_t pick = in.Byte();
        queue->push_back(pieces[pick < 200 ? (i + pick) % pieces.size() : pick % pieces.size()]);
        SetKey(&queue->back(), keyChoice);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr int kMaxSteps = 64;
    constexpr int kMaxEncodedMessages = 6;
    Input in(data, size);
    uint64_t now = 0;
    ReassemblyLimits limits;
    limits.maxAssembledSize = 40000;
    limits.maxPackets = 2;
    limits.maxBufferedBytes = 60000;
    PacketReassembler map(limits, [&now] { return now; });
    static Bytes delivered(limits.maxAssembledSize);
    std::vector<Bytes> queue;
    int encodedMessages = 0;
    for (int steps = 0; !in.Empty() && steps < kMaxSteps; ++steps) {
        const uint8_t op = in.Byte();
        queue.clear();
        switch (op % 4) {
            case 0:
                queue.push_back(in.Take(in.U16() % 7000));
                break;
            case 1:
                queue.push_back(SynthesisedFragment(in));
                break;
            case 2:
                if (encodedMessages++ < kMaxEncodedMessages) {
                    QueueEncodedFragments(in, &queue);
                }
                break;
            default:
                now += static_cast<uint64_t>(in.Byte()) * 1000;
                break;
        }
        for (const Bytes& f : queue) {
            std::unique_ptr<CMsgPacket> done = map.Add(f.data(), f.size());
            if (done) {
                if (done->Length() > limits.maxAssembledSize || (MessageFlags(done->Buffer()) & kFlagEncoded)) {
                    std::abort();
                }
                // The whole message is read, so that a buffer shorter than its length shows.
                std::memcpy(delivered.data(), done->Buffer(), done->Length());
            }
            if (map.PacketCount() > limits.maxPackets || map.BufferedBytes() > limits.maxBufferedBytes) {
                std::abort();
            }
        }
    }
    return 0;
}
