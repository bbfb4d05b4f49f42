// A scripted stand-in for the system's sockets: the test decides what a connection attempt reports, what
// each read returns and how many bytes the system takes on a send, and reads back everything sent.
// Used by the client socket's unit tests and its fuzz target.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/os/Socket.h"

class FakeSockets : public hostos::SocketApi {
public:
    using Bytes = std::vector<uint8_t>;

    // Connecting.
    bool refuseOpen = false;
    hostos::ConnectStatus connectStatus = hostos::ConnectStatus::kInProgress;
    unsigned connectReady = 0;  // what the zero-time-out test reports while connecting
    int connectError = 0;       // the pending error once it is ready
    bool pollFails = false;
    bool resolves = true;

    // Reading: each read takes what fits of the first chunk; then kWouldBlock, or kClosed once ended.
    std::deque<Bytes> incoming;
    bool ended = false;
    bool readReadyWithoutData = false;  // the readiness test says readable although a read would block

    // Sending: the system takes at most sendRoom bytes in all (then kWouldBlock); sendFails, or a shutdown,
    // makes it an error.
    size_t sendRoom = SIZE_MAX;
    bool sendFails = false;
    Bytes sent;

    int opened = 0, closed = 0, shutdowns = 0, reads = 0;

    hostos::SocketHandle openStream(int) override {
        if (refuseOpen) return hostos::kNoSocket;
        return 100 + opened++;
    }
    hostos::ConnectStatus connect(hostos::SocketHandle, const hostos::SocketAddress&) override { return connectStatus; }
    bool resolveFirst(const std::string&, const std::string& port, hostos::SocketAddress* first) override {
        if (!resolves) return false;
        *first = hostos::ipv4Address(0x7F000001, static_cast<uint16_t>(std::stoi(port)));
        return true;
    }
    bool pollNow(hostos::SocketHandle, unsigned wanted, unsigned* ready) override {
        if (pollFails) return false;
        if (wanted & hostos::kWritable) {
            *ready = connectReady;
        } else {
            *ready = (!incoming.empty() || ended || readReadyWithoutData) ? hostos::kReadable : 0u;
        }
        return true;
    }
    bool pendingError(hostos::SocketHandle, int* error) override {
        *error = connectError;
        return true;
    }
    hostos::IoStatus receive(hostos::SocketHandle, uint8_t* buffer, size_t capacity, size_t* received) override {
        ++reads;
        if (incoming.empty()) {
            return ended ? hostos::IoStatus::kClosed : hostos::IoStatus::kWouldBlock;
        }
        Bytes& chunk = incoming.front();
        const size_t n = std::min(capacity, chunk.size());
        std::copy_n(chunk.begin(), n, buffer);
        chunk.erase(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
        if (chunk.empty()) incoming.pop_front();
        *received = n;
        return hostos::IoStatus::kDone;
    }
    hostos::IoStatus send(hostos::SocketHandle, const uint8_t* bytes, size_t count, size_t* sentCount) override {
        if (sendFails || shutdowns > 0) return hostos::IoStatus::kFailed;
        const size_t n = std::min(count, sendRoom);
        if (n == 0) return hostos::IoStatus::kWouldBlock;
        sendRoom -= n;
        sent.insert(sent.end(), bytes, bytes + n);
        *sentCount = n;
        return hostos::IoStatus::kDone;
    }
    void shutdownBoth(hostos::SocketHandle) override { ++shutdowns; }
    void close(hostos::SocketHandle) override { ++closed; }
};
