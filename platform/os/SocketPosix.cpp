// The system implementation of SocketApi on POSIX. EINTR is never an outcome here: the call is made
// again. A non-blocking connect reports EINPROGRESS; an interrupted one goes on in the background, so it
// counts as in progress too.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/os/Socket.h"

namespace hostos {
namespace {

// Carries the host's TCP traffic over plain POSIX calls and folds their errno results into the
// small status enums of SocketApi. A connection runs from openStream through connect; while that
// is in progress, pollNow tells when the socket turns writable and pendingError gives the outcome,
// after which send and receive move bytes until close. The one shared object holds no connection
// state, as callers keep the descriptors. The only state here is the call counter.
std::atomic<uint64_t> callCount{0};

// Relaxed order is enough, since the count guards no other data; retry loops call this inside the
// loop, so each repeated attempt counts too.
void countCall() { callCount.fetch_add(1, std::memory_order_relaxed); }

// Takes errno as an argument so that callers read it straight after the failed call, before
// anything else can overwrite it.
IoStatus failureStatus(int error) {
    return (error == EAGAIN || error == EWOULDBLOCK) ? IoStatus::kWouldBlock : IoStatus::kFailed;
}

class PosixSockets final : public SocketApi {
public:
    SocketHandle openStream(int family) override {
        countCall();
        const int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
        return fd >= 0 ? fd : kNoSocket;
    }

    ConnectStatus connect(SocketHandle socket, const SocketAddress& address) override {
        countCall();
        if (::connect(socket, reinterpret_cast<const sockaddr*>(&address.storage), address.length) == 0) {
            return ConnectStatus::kConnected;
        }
        // Unlike the other calls, an interrupted connect is not repeated: the attempt is already
        // under way, and a second call would report EALREADY, which would count as a failure here.
        return (errno == EINPROGRESS || errno == EINTR) ? ConnectStatus::kInProgress : ConnectStatus::kFailed;
    }

    bool resolveFirst(const std::string& host, const std::string& port, SocketAddress* first) override {
        countCall();
        addrinfo* found = nullptr;
        if (::getaddrinfo(host.c_str(), port.c_str(), nullptr, &found) != 0 || found == nullptr) {
            return false;
        }
        const bool fits = found->ai_addrlen <= sizeof(first->storage);
        // The result list belongs to the resolver and is freed below, so the address is copied out
        // first; on false, *first is left untouched.
        if (fits) {
            std::memcpy(&first->storage, found->ai_addr, found->ai_addrlen);
            first->length = found->ai_addrlen;
            first->family = found->ai_family;
        }
        ::freeaddrinfo(found);
        return fits;
    }

    bool pollNow(SocketHandle socket, unsigned wanted, unsigned* ready) override {
        pollfd entry{};
        entry.fd = socket;
        entry.events = static_cast<short>(((wanted & kReadable) ? POLLIN : 0) | ((wanted & kWritable) ? POLLOUT : 0));
        int count;
        do {
            countCall();
            count = ::poll(&entry, 1, 0);
        } while (count < 0 && errno == EINTR);
        if (count < 0) {
            return false;
        }
        // poll reports errors and hang-ups whether asked for or not, so kBroken can come with
        // other bits: POLLIN with POLLHUP gives 1 | 4 = 5, data still to read on a connection that
        // has ended. With nothing ready the bits stay 0 and the result is still true.
        unsigned bits = 0;
        if (entry.revents & POLLIN) bits |= kReadable;
        if (entry.revents & POLLOUT) bits |= kWritable;
        if (entry.revents & (POLLERR | POLLHUP | POLLNVAL)) bits |= kBroken;
        *ready = bits;
        return true;
    }

    bool pendingError(SocketHandle socket, int* error) override {
        countCall();
        // Reading SO_ERROR also clears it, so the outcome of an attempt should be fetched once and
        // kept.
        socklen_t length = sizeof(*error);
        return ::getsockopt(socket, SOL_SOCKET, SO_ERROR, error, &length) == 0;
    }

    // *received is written for kDone and kClosed only. The capacity must be above 0, because a
    // read of 0 bytes is taken as the end of the stream.
    IoStatus receive(SocketHandle socket, uint8_t* buffer, size_t capacity, size_t* received) override {
        ssize_t n;
        do {
            countCall();
            n = ::recv(socket, buffer, capacity, 0);
        } while (n < 0 && errno == EINTR);
        if (n < 0) {
            return failureStatus(errno);
        }
        *received = static_cast<size_t>(n);
        return n == 0 ? IoStatus::kClosed : IoStatus::kDone;
    }

    // After a partial send the caller goes on from bytes + *sent; on any status but kDone, *sent
    // is not written.
    IoStatus send(SocketHandle socket, const uint8_t* bytes, size_t count, size_t* sent) override {
        ssize_t n;
        do {
            countCall();
            n = ::send(socket, bytes, count, MSG_NOSIGNAL);
        } while (n < 0 && errno == EINTR);
        if (n < 0) {
            return failureStatus(errno);
        }
        *sent = static_cast<size_t>(n);
        return IoStatus::kDone;
    }

    void shutdownBoth(SocketHandle socket) override {
        countCall();
        ::shutdown(socket, SHUT_RDWR);
    }

    void close(SocketHandle socket) override {
        countCall();
        // Not retried on EINTR: Linux has released the descriptor whatever close() reports.
        ::close(socket);
    }
};

}  // namespace

int nativeAddressFamily(int scriptFamily) { return scriptFamily == kScriptFamilyInet6 ? AF_INET6 : scriptFamily; }

// Both fields are turned into network order: 0x7F000001 with port 80 becomes the bytes 127, 0, 0,
// 1 and 0, 80. The length is that of sockaddr_in, not of the larger storage, as connect expects
// for this family.
SocketAddress ipv4Address(uint32_t hostOrderAddress, uint16_t port) {
    SocketAddress address;
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(port);
    in.sin_addr.s_addr = htonl(hostOrderAddress);
    std::memcpy(&address.storage, &in, sizeof(in));
    address.length = sizeof(in);
    address.family = AF_INET;
    return address;
}

SocketApi& systemSockets() {
    static PosixSockets sockets;
    return sockets;
}

uint64_t systemSocketCallCount() { return callCount.load(std::memory_order_relaxed); }

}  // namespace hostos
