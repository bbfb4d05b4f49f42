// Fuzz target of the client socket's receive path: the input (after two control bytes) is the byte
// stream of a connected server, handed over in reads of varying sizes by a scripted socket. The
// callbacks read every byte they are given and, as the control bytes say, unlist or close the socket
// during delivery, so that kept bytes, reassembly and the loop's re-checks run under ASan and UBSan.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Classes/Common/net/ClientSocket.h"
#include "tests/unit/net/FakeSockets.h"

namespace {

uint64_t clockMs = 0;
// Where the callbacks' reads of the delivered bytes end up, so that they are not optimised away.
volatile uint8_t readSink = 0;

// Read sizes from 1 to 8192 bytes, drawn from the first control byte.
std::vector<std::vector<uint8_t>> Chunks(const uint8_t* data, size_t size, uint8_t seed) {
    std::vector<std::vector<uint8_t>> chunks;
    uint32_t state = seed * 2654435761u + 1;
    for (size_t at = 0; at < size;) {
        state = state * 1103515245u + 12345u;
        const size_t n = 1 + (state >> 8) % ((seed & 1) ? 64 : 8192);
        const size_t take = n < size - at ? n : size - at;
        chunks.emplace_back(data + at, data + at + take);
        at += take;
    }
    return chunks;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t readSeed = data[0];
    const uint8_t actions = data[1];
    CClientSocket::setClock([] { return clockMs; });

    FakeSockets fake;
    {
        CClientSocket socket(fake);
        unsigned delivered = 0;
        uint8_t sink = 0;
        CClientSocket::setCallback({}, {}, [&](ClientSocketData m) {
            // Whole messages hold at most 8192 bytes, reassembled ones what the reassembly limits allow.
            if (m.length < 0 || m.length > (16 << 20)) __builtin_trap();
            for (int32_t i = 0; i < m.length; ++i) sink ^= m.data[i];
            ++delivered;
            if ((actions & 1) && delivered % 3 == 0) socket.SetNeedUpdate(false);
            if ((actions & 2) && delivered % 11 == 0) socket.CloseSocket();
            return true;
        });
        if (!socket.ConnectToServer(0x7F000001, 1)) __builtin_trap();
        fake.connectReady = hostos::kWritable;
        CClientSocket::update(0);
        for (auto& chunk : Chunks(data + 2, size - 2, readSeed)) fake.incoming.push_back(std::move(chunk));
        fake.ended = (actions & 4) != 0;
        // Passes go on while reads are waiting, and a few more for bytes kept back by an unlisting.
        for (int extra = 0; extra < 3 && socket.GetSocketState() == CClientSocket::kStateConnected;) {
            socket.SetNeedUpdate(true);
            clockMs += 16;
            CClientSocket::update(1.0f / 60);
            if (fake.incoming.empty()) ++extra;
        }
        readSink = sink;
    }
    CClientSocket::setCallback({}, {}, {});
    CClientSocket::update(0);  // frees the entry of the destroyed socket
    return 0;
}
