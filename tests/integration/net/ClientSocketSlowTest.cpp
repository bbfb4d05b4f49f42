// The silence limit on the system clock, with frames of real time: a server that withholds its ping
// replies and says nothing else is left after more than eight seconds; one that answers the pings keeps
// the connection. Each case takes about ten seconds (CTest label "slow").
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Classes/Common/net/ClientSocket.h"
#include "tests/integration/net/GamePeer.h"

namespace {

using Clock = std::chrono::steady_clock;

class ClientSocketSlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(peer.port(), 0);
        CClientSocket::setCallback([this](bool ok) { events.push_back(ok ? "connect:true" : "connect:false"); },
                                   [this](int code) { events.push_back("close:" + std::to_string(code)); }, {});
    }
    void TearDown() override {
        CClientSocket::setCallback({}, {}, {});
        socket.reset();
        CClientSocket::update(0);
    }

    // Runs frames of the real elapsed time until the socket closes or the time is up; returns the seconds
    // from the connection to the close (or to the end).
    double RunFrames(double seconds) {
        EXPECT_TRUE(socket->ConnectToServer(0x7F000001, peer.port()));
        EXPECT_TRUE(UpdateUntil([this] { return !events.empty(); }));
        const Clock::time_point connected = Clock::now();
        Clock::time_point last = connected;
        client = peer.Must("accept");
        const Clock::time_point end = connected + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
        while (events.size() < 2 && Clock::now() < end) {
            const Clock::time_point now = Clock::now();
            CClientSocket::update(std::chrono::duration<float>(now - last).count());
            last = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
        return std::chrono::duration<double>(Clock::now() - connected).count();
    }

    GamePeer peer;
    std::unique_ptr<CClientSocket> socket = std::make_unique<CClientSocket>();
    std::string client;
    std::vector<std::string> events;
};

TEST_F(ClientSocketSlowTest, ServerThatWithholdsPingRepliesIsLeftAfterEightSeconds) {
    peer.Must("pings off");
    const double closedAfter = RunFrames(12);
    EXPECT_EQ(events, (std::vector<std::string>{"connect:true", "close:-2"}));
    EXPECT_GT(closedAfter, 8.0);
    EXPECT_EQ(peer.Must("wait " + client + " 1"), "1");  // the one ping, sent after five seconds
}

TEST_F(ClientSocketSlowTest, AnsweredPingsKeepTheConnection) {
    RunFrames(11);
    EXPECT_EQ(events, std::vector<std::string>{"connect:true"});
    EXPECT_EQ(socket->GetSocketState(), CClientSocket::kStateConnected);
    EXPECT_EQ(peer.Must("wait " + client + " 2"), "2");
}

}  // namespace
