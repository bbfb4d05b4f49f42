// Non-blocking TCP sockets for the game-server connection, behind an interface so that tests and fuzz
// targets can stand in a scripted socket. The system implementation retries EINTR itself, sends with
// MSG_NOSIGNAL (a closed peer must not kill the process with SIGPIPE), and tests readiness with poll(),
// which, unlike select(), has no limit on descriptor numbers. Every call answers at once.
#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace hostos {

using SocketHandle = int;
constexpr SocketHandle kNoSocket = -1;

// Address families as the scripts number them (Winsock's values); other numbers pass unchanged.
constexpr int kScriptFamilyInet6 = 23;
int nativeAddressFamily(int scriptFamily);

struct SocketAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;
    int family = 0;
};

// An IPv4 address given in host byte order.
SocketAddress ipv4Address(uint32_t hostOrderAddress, uint16_t port);

enum class ConnectStatus { kConnected, kInProgress, kFailed };
enum class IoStatus {
    kDone,        // bytes moved (a send may be partial)
    kWouldBlock,  // nothing to read, or no room to send, right now
    kClosed,      // the peer ended the stream (a read of 0 bytes)
    kFailed,      // any other error: the connection is unusable
};

// Readiness bits of pollNow().
constexpr unsigned kReadable = 1u;
constexpr unsigned kWritable = 2u;
constexpr unsigned kBroken = 4u;  // error, hang-up or an invalid handle

class SocketApi {
public:
    virtual ~SocketApi() = default;

    // A non-blocking TCP socket of the family, or kNoSocket.
    virtual SocketHandle openStream(int family) = 0;
    virtual ConnectStatus connect(SocketHandle socket, const SocketAddress& address) = 0;
    // The first address the system resolver gives for host and port; false when resolution fails.
    [[nodiscard]] virtual bool resolveFirst(const std::string& host, const std::string& port,
                                            SocketAddress* first) = 0;
    // Zero-time-out readiness test for the wanted bits (kReadable, kWritable); kBroken is always reported.
    // False when the test itself failed.
    [[nodiscard]] virtual bool pollNow(SocketHandle socket, unsigned wanted, unsigned* ready) = 0;
    // The pending error of a connection attempt (0 when it succeeded); false when the query failed.
    [[nodiscard]] virtual bool pendingError(SocketHandle socket, int* error) = 0;
    virtual IoStatus receive(SocketHandle socket, uint8_t* buffer, size_t capacity, size_t* received) = 0;
    virtual IoStatus send(SocketHandle socket, const uint8_t* bytes, size_t count, size_t* sent) = 0;
    virtual void shutdownBoth(SocketHandle socket) = 0;
    virtual void close(SocketHandle socket) = 0;
};

// The operating system's sockets (one shared instance).
SocketApi& systemSockets();
// System calls made through systemSockets() so far, for benchmarks (name resolution counts as one).
uint64_t systemSocketCallCount();

}  // namespace hostos
