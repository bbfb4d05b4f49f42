// The native client socket on real loopback sockets against the game-server peer: what it sends arrives
// decoded by the reference codec, sending into a reset connection fails without a signal, an urgent byte
// does not stall it, and sends that back up in the kernel wait in the send queue and arrive whole and in
// order once the peer reads again.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Classes/Common/net/ClientSocket.h"
#include "tests/integration/net/GamePeer.h"
#include "tests/unit/net/SocketTestSupport.h"

namespace {

using sockettest::Bytes;
using sockettest::Pattern;

// Connects a native client socket to a peer that is steered by text commands, then compares what
// each side received. Nothing arrives unless the class is updated, so the tests wait by updating
// until a condition holds; the callbacks fill the fixture's events and messages during those
// updates. Connect has to come first in each test, as it stores the peer's name for the
// connection, which the later commands need. The peer answers with words separated by spaces: one
// leading word, then one for each message.
std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

std::string Hex(const Bytes& bytes) {
    std::string out;
    char two[3];
    for (uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02x", b);
        out += two;
    }
    return out;
}

class ClientSocketPeerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(peer.port(), 0);
        // The callbacks belong to the class, not to one socket, and they capture this fixture.
        CClientSocket::setCallback([this](bool ok) { events.push_back(ok ? "connect:true" : "connect:false"); },
                                   [this](int code) { events.push_back("close:" + std::to_string(code)); },
                                   [this](ClientSocketData m) {
                                       messages.emplace_back(m.data, m.data + m.length);
                                       return true;
                                   });
    }
    void TearDown() override {
        // Cleared before anything else, so that neither closing the socket nor the last update can
        // call into a fixture that is going away.
        CClientSocket::setCallback({}, {}, {});
        socket.reset();
        CClientSocket::update(0);
    }

    void Connect(bool byName) {
        // Both calls reach the same address, since 0x7F000001 is 127.0.0.1.
        ASSERT_TRUE(byName ? socket->ConnectToUrl("127.0.0.1", peer.port())
                           : socket->ConnectToServer(0x7F000001, peer.port()));
        ASSERT_TRUE(UpdateUntil([this] { return !events.empty(); }));
        ASSERT_EQ(events, std::vector<std::string>{"connect:true"});
        // From here on events holds only what happens after connecting, which lets the tests
        // compare the whole list.
        events.clear();
        client = peer.Must("accept");
    }

    // Takes the message by value because SendData encodes the buffer in place; the caller's bytes
    // stay as they were.
    int Send(Bytes message) { return socket->SendData(message.data(), message.size()); }

    GamePeer peer;
    std::unique_ptr<CClientSocket> socket = std::make_unique<CClientSocket>();
    std::string client;
    std::vector<std::string> events;
    std::vector<Bytes> messages;
};

TEST_F(ClientSocketPeerTest, WhatTheClientSendsArrivesDecoded) {
    Connect(true);
    const Bytes text = codectest::TextLike(3000);
    ASSERT_GT(Send(sockettest::Plain(0x300, msgcodec::kFlagCompression | msgcodec::kFlagXor | msgcodec::kFlagSubstitution,
                                     text)),
              0);
    codectest::HeaderSpec longHeader;
    longHeader.id = 0x301;
    longHeader.flags = msgcodec::kFlagLongHeader | msgcodec::kFlagXor;
    // Four bytes more than the usual 8-byte header.
    longHeader.headerLength = 12;
    longHeader.reserved = 0;
    ASSERT_GT(Send(codectest::MakeMessage(longHeader, Pattern(20))), 0);
    peer.Must("wait " + client + " 2");
    const std::vector<std::string> got = Words(peer.Must("received " + client));
    ASSERT_EQ(got.size(), 3u);
    // The form is id, flags and payload in hex; 0e combines the three flags given above.
    EXPECT_EQ(got[1], "0300:0e:" + Hex(text));
    EXPECT_EQ(got[2], "0301:82:" + Hex(Pattern(20)));  // the extra header bytes are not payload
}

TEST_F(ClientSocketPeerTest, SendingIntoAResetConnectionFailsWithoutASignal) {
    Connect(false);
    peer.Must("reset " + client);
    peer.Must("pings on");  // one more round trip, by which the reset has arrived
    // Without MSG_NOSIGNAL the second send would end the process with SIGPIPE.
    EXPECT_EQ(Send(sockettest::Plain(0x300, 0, Pattern(8))), -1);
    EXPECT_EQ(Send(sockettest::Plain(0x300, 0, Pattern(8))), -1);
    ASSERT_TRUE(UpdateUntil([this] { return !events.empty(); }));
    // Two sends failed, but the close is reported only once.
    EXPECT_EQ(events, std::vector<std::string>{"close:-1"});
}

TEST_F(ClientSocketPeerTest, UrgentByteDoesNotStallTheSocket) {
    Connect(false);
    peer.Must("send " + client + " msg:100:0:0102");
    peer.Must("oob " + client + " ff");
    peer.Must("send " + client + " msg:101:6:*40:92");
    ASSERT_TRUE(UpdateUntil([this] { return messages.size() >= 2; }));
    // The message behind the urgent byte must decode exactly; a stray ff in the stream would shift
    // its header.
    EXPECT_EQ(messages[1], sockettest::Received(0x101, 6, Pattern(40)));
    EXPECT_TRUE(events.empty());
}

TEST_F(ClientSocketPeerTest, BackedUpSendsArriveWholeAndInOrder) {
    Connect(false);
    peer.Must("pings off");
    peer.Must("stopread " + client);
    constexpr size_t kPayload = 4000;
    uint16_t sent = 0;
    // Sends until the kernel takes no more. The limit of 10000 ends the loop if that never
    // happens, and also keeps the ids, which count up from 0, clear of ffff, the id of a ping.
    while (socket->QueuedSendBytes() == 0 && sent < 10000) {
        ASSERT_GT(Send(sockettest::Plain(sent, 0, Pattern(kPayload))), 0);
        ++sent;
    }
    ASSERT_GT(socket->QueuedSendBytes(), 0u) << "the kernel took " << sent << " messages without backing up";
    CClientSocket::update(6.0f);  // a ping falls due behind the waiting tail
    ASSERT_GT(Send(sockettest::Plain(sent, 0, Pattern(kPayload))), 0);
    peer.Must("resumeread " + client);
    ASSERT_TRUE(UpdateUntil([this] { return socket->QueuedSendBytes() == 0; }));
    // The numbered messages, the ping and the last message. If 700 were sent in the loop, the
    // total is 702 and the answer has 703 words, with the ping at index 701 and the last message
    // at 702.
    const std::string total = std::to_string(sent + 2);
    ASSERT_EQ(peer.Must("wait " + client + " " + total + " 20"), total);

    const std::vector<std::string> got = Words(peer.Must("received " + client + " digest"));
    ASSERT_EQ(got.size(), static_cast<size_t>(sent) + 3);
    const Bytes payload = Pattern(kPayload);
    char digest[32];
    // With "digest" the peer gives a payload as its length and CRC-32, which keeps the answer
    // short for thousands of messages.
    std::snprintf(digest, sizeof digest, "%zu:%08lx", kPayload, crc32(0, payload.data(), kPayload));
    for (uint16_t i = 0; i < sent; ++i) {
        char id[8];
        std::snprintf(id, sizeof id, "%04x", i);
        ASSERT_EQ(got[1 + i], std::string(id) + ":00:" + digest) << "message " << i;
    }
    EXPECT_EQ(got[1 + sent].substr(0, 8), "ffff:00:");
    // Skips the 8 characters of id and flags and compares only the payload's digest.
    EXPECT_EQ(got[2 + sent].substr(8), digest);
    EXPECT_TRUE(events.empty());
}

}  // namespace
