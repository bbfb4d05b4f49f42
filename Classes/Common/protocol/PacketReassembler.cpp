// Reassembly of fragmented messages for one connection. A refused fragment destroys the packet of its key
// (a later fragment of that key starts afresh); a fragment too short to carry a key leaves no trace.
#include "Classes/Common/protocol/PacketReassembler.h"

#include <algorithm>
#include <chrono>
#include <new>

namespace msgcodec {

// The epoch of steady_clock is arbitrary, so only differences between two readings mean anything;
// wall-clock changes do not affect them.
uint64_t SteadyClockMs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

PacketReassembler::PacketReassembler(ReassemblyLimits limits, MillisecondClock clock)
    : _limits(limits), _clock(std::move(clock)) {}

void PacketReassembler::DropExpired() {
    const uint64_t now = _clock();
    for (auto it = _packets.begin(); it != _packets.end();) {
        // Take erases the node of `it`, so the successor is fetched first; erasing from a std::map
        // leaves other iterators valid.
        const auto next = std::next(it);
        const uint64_t last = it->second->LastPieceMs();
        // The subtraction is unsigned: were `last` ahead of `now`, it would wrap to a huge idle
        // time, hence the first test. With the default 60000, a last piece at 1000 survives at
        // 60999 and goes at 61000.
        if (now > last && now - last >= _limits.idleTimeoutMs) {
            Take(it);
        }
        it = next;
    }
}

PacketReassembler::PacketMap::iterator PacketReassembler::Create(const PacketKey& key,
                                                                 uint32_t assembledSize) {
    // The size cap is inclusive, while the packet cap is tested before insertion: with 64 waiting,
    // a 65th is turned away.
    if (assembledSize > _limits.maxAssembledSize || _packets.size() >= _limits.maxPackets ||
        _bufferedBytes + assembledSize > _limits.maxBufferedBytes) {
        return _packets.end();
    }
    std::unique_ptr<CMsgPacket> packet(new (std::nothrow) CMsgPacket(assembledSize));
    if (!packet) {
        return _packets.end();
    }
    // Take subtracts Capacity() again, so it must report the same value then. The key must also be
    // absent, as Add has checked: emplace would otherwise discard the packet with its bytes still
    // counted.
    _bufferedBytes += packet->Capacity();
    return _packets.emplace(key, std::move(packet)).first;
}

// Ignoring the returned pointer destroys the packet; `it` is invalid afterwards either way.
std::unique_ptr<CMsgPacket> PacketReassembler::Take(PacketMap::iterator it) {
    std::unique_ptr<CMsgPacket> packet = std::move(it->second);
    _bufferedBytes -= packet->Capacity();
    _packets.erase(it);
    return packet;
}

std::unique_ptr<CMsgPacket> PacketReassembler::Add(const uint8_t* fragment, size_t available,
                                                   FragmentOutcome* outcome) {
    FragmentOutcome unused;
    FragmentOutcome& result = outcome != nullptr ? *outcome : unused;
    // Expiry comes before the lookup, so a late fragment cannot join a stale packet, and the room
    // freed counts for Create.
    DropExpired();
    if (!HasReadableKey(fragment, available)) {
        result = FragmentOutcome::kDropped;
        return nullptr;
    }
    PacketKey key;
    std::copy_n(fragment + MessageLength(fragment) - kTrailerSize, kPacketKeySize, key.begin());
    auto it = _packets.find(key);
    FragmentView view;
    // Parsing follows the lookup because even a malformed fragment with a readable key must
    // destroy the packet waiting under it.
    if (!ParseFragment(fragment, available, &view)) {
        if (it != _packets.end()) {
            Take(it);
        }
        result = FragmentOutcome::kRefused;
        return nullptr;
    }
    if (it == _packets.end()) {
        // A fragment its new packet would refuse makes no packet: no buffer is made for it.
        if (!CMsgPacket::CanStartWith(view)) {
            result = FragmentOutcome::kRefused;
            return nullptr;
        }
        it = Create(key, view.assembled);
        // A failed allocation also arrives here as end() and is reported as kOverLimit.
        if (it == _packets.end()) {
            result = FragmentOutcome::kOverLimit;
            return nullptr;
        }
    }
    switch (it->second->MergeFragment(view, _clock())) {
        case MergeResult::kRefused:
            Take(it);
            result = FragmentOutcome::kRefused;
            return nullptr;
        case MergeResult::kPending:
            result = FragmentOutcome::kPending;
            return nullptr;
        case MergeResult::kComplete:
            break;
    }
    // Unlinking before Decode leaves the map and byte count right on both outcomes; on failure the
    // local pointer frees the packet.
    std::unique_ptr<CMsgPacket> packet = Take(it);
    if (!packet->Decode()) {
        result = FragmentOutcome::kDecodeFailed;
        return nullptr;
    }
    uint8_t* header = packet->Buffer();
    header[kFlagsOffset] = static_cast<uint8_t>(header[kFlagsOffset] & ~kFlagFragment);
    result = FragmentOutcome::kComplete;
    return packet;
}

}  // namespace msgcodec
