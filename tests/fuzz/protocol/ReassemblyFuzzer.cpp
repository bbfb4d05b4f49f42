// Fuzzes reassembly over a sequence of fragments for one connection. The input is a little program: each
// step sends raw bytes as a fragment, sends a fragment built from fuzzed trailer fields (so that index,
// sizes and header fields reach the merge checks), sends some pieces of a properly encoded message, or
// advances the clock. Keys come from a small set so that steps collide on the same packets. Caps are small
// so that the limits are hit; the map's own counts are checked after every step.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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
    uint32_t U16() { return Byte() | (static_cast<uint32_t>(Byte()) << 8); }
    uint32_t U32() { return U16() | (U16() << 16); }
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

std::vector<Bytes> EncodedFragments(Input& in) {
    const uint8_t keyChoice = in.Byte();
    const uint8_t flags = in.Byte() & (kFlagXor | kFlagSubstitution | kFlagCompression);
    const size_t size = kHeaderSize + in.U16() % 20000;
    Bytes message(size, 0);
    const Bytes seed = in.Take(16);
    for (size_t i = kHeaderSize; i < size; ++i) {
        message[i] = seed[(i * 7 + i / 64) % seed.size()];
    }
    message[kIdOffset] = 0x20;
    CMsgPacket packet(static_cast<uint32_t>(size));
    std::vector<Bytes> fragments;
    if (!packet.Write(message.data(), static_cast<uint32_t>(size)) ||
        !packet.EncodeWithKey(flags, in.Byte()) || !CutFragments(packet, &fragments)) {
        return {};
    }
    for (Bytes& f : fragments) {
        SetKey(&f, keyChoice);
    }
    return fragments;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    uint64_t now = 0;
    ReassemblyLimits limits;
    limits.maxAssembledSize = 100000;
    limits.maxPackets = 2;
    limits.maxBufferedBytes = 150000;
    PacketReassembler map(limits, [&now] { return now; });
    std::vector<Bytes> queue;
    for (int steps = 0; !in.Empty() && steps < 64; ++steps) {
        const uint8_t op = in.Byte();
        queue.clear();
        switch (op % 4) {
            case 0:
                queue.push_back(in.Take(in.U16() % 7000));
                break;
            case 1:
                queue.push_back(SynthesisedFragment(in));
                break;
            case 2: {
                // Some of the pieces, in an order and with repeats chosen by the input.
                const std::vector<Bytes> pieces = EncodedFragments(in);
                for (size_t i = 0; i < pieces.size() + 2 && !pieces.empty(); ++i) {
                    const uint8_t pick = in.Byte();
                    queue.push_back(pieces[pick < 200 ? (i + pick) % pieces.size() : pick % pieces.size()]);
                }
                break;
            }
            default:
                now += static_cast<uint64_t>(in.Byte()) * 1000;
                break;
        }
        for (const Bytes& f : queue) {
            std::unique_ptr<CMsgPacket> done = map.Add(f.data(), f.size());
            if (done) {
                uint32_t sum = 0;  // every delivered byte is read, so that an uninitialised one shows
                for (uint32_t i = 0; i < done->Length(); ++i) {
                    sum += done->Buffer()[i];
                }
                if (done->Length() > limits.maxAssembledSize ||
                    (MessageFlags(done->Buffer()) & kFlagEncoded) || sum == 0xFFFFFFFFu) {
                    std::abort();
                }
            }
            if (map.PacketCount() > limits.maxPackets || map.BufferedBytes() > limits.maxBufferedBytes) {
                std::abort();
            }
        }
    }
    return 0;
}
