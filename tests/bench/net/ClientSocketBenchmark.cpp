// CClientSocket.update(dt) over 1, 64 and 256 connected loopback sockets, idle and streaming: time per
// call, and system calls per call counted by the socket layer. Streaming: a server thread keeps every
// connection supplied with 128-byte scrambled messages, so each update reads (up to 8192 bytes) and
// delivers on every socket. The sockets' clock runs a thousand times slower than real time, so that
// the silence limit never strikes during a run while reading the clock still costs what it does.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <thread>
#include <vector>

#include "Classes/Common/net/ClientSocket.h"
#include "platform/os/Tick.h"
#include "tests/unit/net/SocketTestSupport.h"

namespace {

// A listener on 127.0.0.1, N clients connected to it, and (when streaming) a thread that writes.
class LoopbackFarm {
public:
    LoopbackFarm(int count, bool streaming) {
        CClientSocket::setClock([] { return hostos::monotonicMilliseconds() / 1000; });
        CClientSocket::setCallback({}, {}, [this](ClientSocketData) {
            ++delivered;
            return true;
        });
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 512) != 0 ||
            getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        for (int i = 0; i < count; ++i) {
            clients.push_back(std::make_unique<CClientSocket>());
            if (!clients.back()->ConnectToServer(INADDR_LOOPBACK, ntohs(address.sin_port))) return;
            const int server = accept(listener, nullptr, nullptr);
            servers.push_back(server);
        }
        for (int pass = 0; pass < 1000 && !AllConnected(); ++pass) CClientSocket::update(0);
        ok = AllConnected();
        if (streaming) {
            for (int i = 0; i < 64; ++i) {
                const sockettest::Bytes m = sockettest::Wire(
                    0x100, msgcodec::kFlagXor | msgcodec::kFlagSubstitution, sockettest::Pattern(120));
                stream.insert(stream.end(), m.begin(), m.end());
            }
            writer = std::thread([this] { Write(); });
        }
    }

    ~LoopbackFarm() {
        stop = true;
        if (writer.joinable()) writer.join();
        clients.clear();
        CClientSocket::update(0);
        for (int fd : servers) close(fd);
        close(listener);
        CClientSocket::setCallback({}, {}, {});
        CClientSocket::setClock({});
    }

    bool ok = false;
    uint64_t delivered = 0;

private:
    bool AllConnected() const {
        for (const auto& c : clients) {
            if (c->GetSocketState() != CClientSocket::kStateConnected) return false;
        }
        return !clients.empty();
    }

    // Writes the stream round and round on every connection, resuming partial writes where they ended.
    void Write() {
        std::vector<size_t> offsets(servers.size(), 0);
        std::vector<pollfd> fds;
        for (int fd : servers) fds.push_back(pollfd{fd, POLLOUT, 0});
        while (!stop) {
            if (poll(fds.data(), fds.size(), 10) <= 0) continue;
            for (size_t i = 0; i < fds.size(); ++i) {
                if (!(fds[i].revents & POLLOUT)) continue;
                const ssize_t n = send(fds[i].fd, stream.data() + offsets[i], stream.size() - offsets[i],
                                       MSG_DONTWAIT | MSG_NOSIGNAL);
                if (n > 0) offsets[i] = (offsets[i] + static_cast<size_t>(n)) % stream.size();
            }
        }
    }

    int listener = -1;
    std::vector<std::unique_ptr<CClientSocket>> clients;
    std::vector<int> servers;
    sockettest::Bytes stream;
    std::thread writer;
    std::atomic<bool> stop{false};
};

void UpdateSockets(benchmark::State& state, bool streaming) {
    LoopbackFarm farm(static_cast<int>(state.range(0)), streaming);
    if (!farm.ok) {
        state.SkipWithError("could not connect the sockets");
        return;
    }
    const uint64_t callsBefore = hostos::systemSocketCallCount();
    const uint64_t deliveredBefore = farm.delivered;
    for (auto _ : state) {
        CClientSocket::update(1.0f / 60);
    }
    const double updates = static_cast<double>(state.iterations());
    state.counters["syscalls/update"] = static_cast<double>(hostos::systemSocketCallCount() - callsBefore) / updates;
    state.counters["messages/update"] = static_cast<double>(farm.delivered - deliveredBefore) / updates;
    state.counters["sockets"] = static_cast<double>(state.range(0));
}

void BM_UpdateIdle(benchmark::State& state) { UpdateSockets(state, false); }
void BM_UpdateStreaming(benchmark::State& state) { UpdateSockets(state, true); }

BENCHMARK(BM_UpdateIdle)->Arg(1)->Arg(64)->Arg(256);
BENCHMARK(BM_UpdateStreaming)->Arg(1)->Arg(64)->Arg(256)->UseRealTime();

}  // namespace
