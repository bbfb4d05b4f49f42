// The sender's side of the fragment form: cuts an encoded packet (CMsgPacket::Encode) into fragments of
// 6000-byte pieces, each with the packet's header and the 28-byte trailer. The client never sends
// fragments; servers, test peers and benchmarks do.
#pragma once

#include <cstdint>
#include <vector>

#include "Classes/Common/protocol/MsgPacket.h"

namespace msgcodec {

// Appends the fragments of packet to out, in index order. False, with nothing appended, when the packet is
// not encoded or has no payload to cut.
[[nodiscard]] bool CutFragments(const CMsgPacket& packet, std::vector<std::vector<uint8_t>>* out);

}  // namespace msgcodec
