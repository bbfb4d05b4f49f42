// The per-socket packet map: the messages under reassembly, keyed by their 16-byte packet key (ordered as
// memcmp orders the bytes), with caps on what one connection may hold and expiry of packets that stop
// receiving pieces. A socket owns one, hands it every fragment of a reassembled id and delivers what
// Add returns. Everything runs on the thread that owns the socket; nothing locks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "Classes/Common/protocol/MsgPacket.h"

namespace msgcodec {

struct ReassemblyLimits {
    uint32_t maxAssembledSize = 16u << 20;    // far above the largest real message
    size_t maxPackets = 64;                   // packets waiting at one time
    uint64_t maxBufferedBytes = 64ull << 20;  // their buffers together
    uint64_t idleTimeoutMs = 60000;           // a packet with no new piece for this long is dropped
};

// Milliseconds of a monotonic clock; tests give their own.
using MillisecondClock = std::function<uint64_t()>;
uint64_t SteadyClockMs();

enum class FragmentOutcome {
    kPending,       // merged (or a repeated piece, ignored); the packet waits for more
    kComplete,      // the message is whole and decoded: Add returned it
    kDropped,       // too short or longer than the bytes given: no trace left
    kRefused,       // cannot belong to its packet: the packet and its pieces are destroyed
    kOverLimit,     // would start a packet beyond the caps: ignored
    kDecodeFailed,  // whole, but decoding failed: the packet is destroyed
};

class PacketReassembler {
  public:
    explicit PacketReassembler(ReassemblyLimits limits = {}, MillisecondClock clock = SteadyClockMs);

    // Takes one fragment: a message with the fragment flag of which `available` bytes are readable.
    // Returns the finished message when this fragment completed it: decoded, its fragment flag cleared,
    // Buffer() holding Length() bytes for the scripts. Null otherwise; outcome (if given) says why.
    std::unique_ptr<CMsgPacket> Add(const uint8_t* fragment, size_t available,
                                    FragmentOutcome* outcome = nullptr);

    // Drops every packet that has had no new piece for the idle time-out; Add does this first as well.
    void DropExpired();

    size_t PacketCount() const { return _packets.size(); }
    uint64_t BufferedBytes() const { return _bufferedBytes; }

  private:
    using PacketKey = std::array<uint8_t, kPacketKeySize>;  // std::array compares like memcmp
    using PacketMap = std::map<PacketKey, std::unique_ptr<CMsgPacket>>;

    PacketMap::iterator Create(const PacketKey& key, uint32_t assembledSize);
    // Unlinks a packet from the map and its byte count, handing it to the caller (who may let it go).
    std::unique_ptr<CMsgPacket> Take(PacketMap::iterator it);

    ReassemblyLimits _limits;
    MillisecondClock _clock;
    PacketMap _packets;
    uint64_t _bufferedBytes = 0;
};

}  // namespace msgcodec
