// The client socket on scripted sockets and a clock the test sets: connection results and the connect
// time-out in summed frame time, the ping cycle, the silence limit, the receive splitter with what
// callbacks may do during delivery, and the send path with its queue.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Common/net/ClientSocket.h"
#include "platform/engine/MessageBox.h"
#include "tests/unit/net/FakeSockets.h"
#include "tests/unit/net/SocketTestSupport.h"

namespace {

using sockettest::Bytes;
using sockettest::Concat;
using sockettest::Pattern;
using sockettest::Received;
using sockettest::Wire;

constexpr uint32_t kLoopback = 0x7F000001;

// Two kinds of time run here and tests move them separately. The argument of update is frame time
// in seconds, which drives the connect time-out and the ping interval. The member now is the clock
// in milliseconds, which drives the silence limit and the measured ping. Clock and callbacks are
// static in the socket class, so they are set for each test and removed after it.
class ClientSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        CClientSocket::setClock([this] { return now; });
        // Results are recorded as text, which lets a test compare the kind, the code and the order
        // of events in one step.
        CClientSocket::setCallback(
            [this](bool ok) { events.push_back(ok ? "connect:true" : "connect:false"); },
            [this](int code) { events.push_back("close:" + std::to_string(code)); },
            [this](ClientSocketData m) {
                // The bytes are copied before the hook runs, so whatever the hook does to the
                // socket, such as closing it, cannot change what was recorded.
                messages.emplace_back(m.data, m.data + m.length);
                if (onMessage) onMessage();
                return true;
            });
    }

    void TearDown() override {
        // Clock and callbacks capture this fixture, so they are taken out before its members go
        // away.
        CClientSocket::setCallback({}, {}, {});
        CClientSocket::setClock({});
        // The socket must be gone before the last update, since that pass is what frees its entry.
        // Otherwise the entry would still be there when the next test starts.
        socket.reset();
        CClientSocket::update(0);  // frees the entries of this test's sockets
    }

    // Brings the socket to the connected state at the present clock value, from which the silence
    // limit then counts. A fatal check in here leaves only this helper, not the test that called
    // it.
    void Connect() {
        ASSERT_TRUE(socket->ConnectToServer(kLoopback, 4000));
        fake.connectReady = hostos::kWritable;
        CClientSocket::update(0);
        ASSERT_EQ(socket->GetSocketState(), CClientSocket::kStateConnected);
        // Drops "connect:true", so that a test sees just what happens after the connection.
        events.clear();
    }

    // Moves frame time only. The clock stands still, so many seconds of updates do not trigger the
    // silence limit.
    void Updates(int count, float dt) {
        for (int i = 0; i < count; ++i) CClientSocket::update(dt);
    }

    // Decodes everything sent since the test began, so its counts grow over a test and do not
    // start again at each call.
    std::vector<Bytes> SentMessages() const { return sockettest::DecodeStream(fake.sent); }

    // Has to stay above the socket: the socket is built on it, and members are destroyed in
    // reverse order.
    FakeSockets fake;
    uint64_t now = 1000;
    std::unique_ptr<CClientSocket> socket = std::make_unique<CClientSocket>(fake);
    std::vector<std::string> events;
    std::vector<Bytes> messages;
    // Optional hook that runs inside the message callback, for tests that act on the socket in the
    // middle of a delivery.
    std::function<void()> onMessage;
};

using Events = std::vector<std::string>;

// ---- creating and connecting

TEST_F(ClientSocketTest, CreationFailureTellsTheUser) {
    std::vector<std::string> shown;
    cocos2d::setMessagePresenter([&](const std::string& text, const std::string& title) {
        shown.push_back(title + ":" + text);
    });
    fake.refuseOpen = true;
    EXPECT_FALSE(socket->CreateSocket(AF_INET));
    // Connecting makes a system socket when there is none, so it meets the same refusal and tells
    // the user a second time.
    EXPECT_FALSE(socket->ConnectToServer(kLoopback, 4000));
    cocos2d::setMessagePresenter({});
    EXPECT_EQ(shown, (std::vector<std::string>{"log:创建套接字失败", "log:创建套接字失败"}));
    EXPECT_EQ(socket->GetSocketState(), CClientSocket::kStateNew);
    EXPECT_EQ(socket->GetSocket(), hostos::kNoSocket);
}

// A second CreateSocket is refused while a system socket is held, and a second CloseSocket closes
// nothing more. The final count of 2 opened shows that the refused call did not open one and leak
// it.
TEST_F(ClientSocketTest, OneSystemSocketUntilClosed) {
    EXPECT_TRUE(socket->CreateSocket(AF_INET));
    EXPECT_EQ(socket->GetSocketState(), CClientSocket::kStateCreated);
    EXPECT_FALSE(socket->CreateSocket(AF_INET));
    socket->CloseSocket();
    socket->CloseSocket();
    EXPECT_EQ(fake.closed, 1);
    EXPECT_EQ(socket->GetSocketState(), CClientSocket::kStateClosed);
    EXPECT_TRUE(socket->CreateSocket(AF_INET));
    EXPECT_EQ(fake.opened, 2);
}

TEST_F(ClientSocketTest, HostNameThatDoesNotResolveChangesNothing) {
    fake.resolves = false;
    EXPECT_FALSE(socket->ConnectToUrl("nowhere.invalid", 4000));
    // The name is looked up before a system socket is made, so a failed lookup leaves nothing to
    // close and the object can be used again at once.
    EXPECT_EQ(fake.opened, 0);
    EXPECT_EQ(socket->GetSocketState(), CClientSocket::kStateNew);
    fake.resolves = true;
    EXPECT_TRUE(socket->ConnectToUrl("somewhere", 4000));
    EXPECT_EQ(socket->GetSocketState(), CClientSocket::kStateConnecting);
}

struct ConnectCase {
    const char* name;
    hostos::ConnectStatus status;
    unsigned ready;
    int pendingError;
    // Makes the readiness test itself fail, as opposed to a test that succeeds and finds an error.
    bool pollFails;
    bool connectReturns;
    // Plain numbers of the state constants: 1 is created, 3 connected and 4 failed.
    int state;
    Events events;
};

class ConnectOutcome : public ClientSocketTest, public ::testing::WithParamInterface<ConnectCase> {};

TEST_P(ConnectOutcome, StateAndCallback) {
    const ConnectCase& c = GetParam();
    fake.connectStatus = c.status;
    fake.connectReady = c.ready;
    fake.connectError = c.pendingError;
    fake.pollFails = c.pollFails;
    EXPECT_EQ(socket->ConnectToServer(kLoopback, 4000), c.connectReturns);
    // One short frame, far below the default time-out, so the outcome comes from the row's
    // readiness and error and not from time running out.
    CClientSocket::update(1.0f / 60);
    EXPECT_EQ(socket->GetSocketState(), c.state);
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(fake.closed, 0);  // a failed attempt keeps its system socket until CloseSocket
}

// Writable alone does not mean connected: the row "pendingError" is writable but holds an error
// and must fail. An attempt that fails at once is told by the return value alone, so it has no
// event and the socket stays in the created state. An attempt that fails later has already
// returned true, so the callback has to tell it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectOutcome,
    ::testing::Values(
        ConnectCase{"accepted", hostos::ConnectStatus::kInProgress, hostos::kWritable, 0, false, true, 3,
                    {"connect:true"}},
        ConnectCase{"connectedAtOnce", hostos::ConnectStatus::kConnected, hostos::kWritable, 0, false, true, 3,
                    {"connect:true"}},
        ConnectCase{"refused", hostos::ConnectStatus::kInProgress, hostos::kWritable | hostos::kBroken,
                    ECONNREFUSED, false, true, 4, {"connect:false"}},
        ConnectCase{"pendingError", hostos::ConnectStatus::kInProgress, hostos::kWritable, ETIMEDOUT, false, true,
                    4, {"connect:false"}},
        ConnectCase{"readinessTestFails", hostos::ConnectStatus::kInProgress, 0, 0, true, true, 4,
                    {"connect:false"}},
        ConnectCase{"failsAtOnce", hostos::ConnectStatus::kFailed, 0, 0, false, false, 1, {}}),
    codectest::CaseName());

struct TimeOutCase {
    const char* name;
    float dt;
    int timeOutMs;
    int failingUpdate;  // 0: never, within 2000 updates
};

class ConnectTimeOut : public ClientSocketTest, public ::testing::WithParamInterface<TimeOutCase> {};

TEST_P(ConnectTimeOut, CountsSummedFrameTime) {
    const TimeOutCase& c = GetParam();
    socket->SetConnectTimeOut(c.timeOutMs);
    ASSERT_TRUE(socket->ConnectToServer(kLoopback, 4000));
    int failedAt = 0;
    // Stops at the first event, so failedAt is the number of the update that reported it, counted
    // from 1, or 0 if the attempt was still open after the last one.
    for (int i = 1; i <= 2000 && failedAt == 0; ++i) {
        CClientSocket::update(c.dt);
        if (!events.empty()) failedAt = i;
    }
    EXPECT_EQ(failedAt, c.failingUpdate);
    if (c.failingUpdate != 0) {
        EXPECT_EQ(events, Events{"connect:false"});
        EXPECT_EQ(socket->GetSocketState(), CClientSocket::kStateFailed);
        // Running out of time shuts the system socket down, once, though the attempt is not closed
        // by the user.
        EXPECT_EQ(fake.shutdowns, 1);
    }
}

// The limit is inclusive: fifteen frames of 1000 ms reach 15000 and fail. The 883 of the sixtieth
// frames fits frames counted as 17 whole milliseconds: 882 x 17 = 14994 is still below, 883 x 17 =
// 15011 is not. Unrounded time would need about 900. Infinite and huge frames end the wait in one
// update, where a plain conversion to an integer would be undefined, while NaN and negative frames
// do not bring the time-out nearer.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectTimeOut,
    ::testing::Values(TimeOutCase{"oneSecondFrames", 1.0f, 15000, 15},
                      TimeOutCase{"sixtiethFrames", 1.0f / 60, 15000, 883},
                      TimeOutCase{"zeroTimeOut", 0.5f, 0, 1},
                      TimeOutCase{"infiniteFrame", std::numeric_limits<float>::infinity(), 15000, 1},
                      TimeOutCase{"hugeFrame", 1e30f, 15000, 1},
                      TimeOutCase{"notANumber", std::numeric_limits<float>::quiet_NaN(), 15000, 0},
                      TimeOutCase{"negativeFrame", -1.0f, 15000, 0}),
    codectest::CaseName());

// ---- ping

TEST_F(ClientSocketTest, PingCycle) {
    Connect();
    Updates(5, 1.0f);  // 5.0 s: not yet above the interval
    EXPECT_TRUE(fake.sent.empty());
    // The sixth second takes the sum to 6.0, above the interval, and the ping goes out.
    CClientSocket::update(1.0f);
    std::vector<Bytes> sent = SentMessages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(msgcodec::MessageId(sent[0].data()), msgcodec::kPingId);
    // Read from the raw bytes, because the decoded copy no longer carries the encoded flag.
    EXPECT_EQ(fake.sent[msgcodec::kFlagsOffset], msgcodec::kFlagEncoded);
    EXPECT_EQ(msgcodec::ReadU32(sent[0].data() + 8), 1000u);  // the tick
    EXPECT_EQ(msgcodec::ReadU32(sent[0].data() + 12), 0u);    // no ping measured yet

    now = 1400;  // while the reply is awaited, the wait is the ping
    EXPECT_EQ(socket->GetPing(), 400u);
    // The interval passes again, but a second ping would replace the tick the first reply has to
    // match.
    Updates(10, 1.0f);
    EXPECT_EQ(SentMessages().size(), 1u);  // one ping at a time

    now = 2250;
    fake.incoming.push_back(sockettest::PingReply(1000));
    CClientSocket::update(1.0f);
    // The reply carries the tick 1000, so the ping is 2250 - 1000 = 1250, and it is sent along in
    // the next ping.
    EXPECT_EQ(socket->GetPing(), 1250u);
    EXPECT_TRUE(messages.empty());  // replies are the socket's own
    CClientSocket::update(1.0f);    // the timer has run on since the ping went out
    sent = SentMessages();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(msgcodec::ReadU32(sent[1].data() + 12), 1250u);
}

struct ReplyCase {
    const char* name;
    bool pingOutstanding;
    size_t replyLength;
    uint32_t pingAfter;
};

class PingReply : public ClientSocketTest, public ::testing::WithParamInterface<ReplyCase> {};

// With a ping sent at 1000, a reply taken at 1300 fixes the value at 300. The further 100 ms tell
// the cases apart: a measured ping stays at 300, a wait that goes on has grown to 400, and without
// a ping the value is 0. Twelve bytes are the least that hold the header of 8 and the tick of 4.
// Refused replies are still kept from the message callback.
TEST_P(PingReply, TakenOnlyForAnOutstandingPingWithItsTick) {
    const ReplyCase& c = GetParam();
    Connect();
    if (c.pingOutstanding) Updates(6, 1.0f);
    now += 300;
    fake.incoming.push_back(sockettest::PingReply(1000, c.replyLength));
    CClientSocket::update(0);
    now += 100;
    EXPECT_EQ(socket->GetPing(), c.pingAfter);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(events.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, PingReply,
                         ::testing::Values(ReplyCase{"answersThePing", true, 16, 300},
                                           ReplyCase{"twelveBytesAreEnough", true, 12, 300},
                                           ReplyCase{"tooShortForTheTick", true, 10, 400},
                                           ReplyCase{"noPingOutstanding", false, 16, 0}),
                         codectest::CaseName());

// ---- silence

TEST_F(ClientSocketTest, SilenceLongerThanEightSecondsCloses) {
    Connect();
    // The last data came at 1000. Both values are unsigned, so a bare 500 - 1000 would wrap to an
    // enormous silence and close the connection.
    now = 500;  // a clock that went back closes nothing
    CClientSocket::update(0);
    // Exactly 8000 ms of silence is still allowed; one more closes it.
    now = 9000;
    CClientSocket::update(0);
    EXPECT_TRUE(events.empty());
    now = 9001;
    CClientSocket::update(0);
    EXPECT_EQ(events, Events{"close:-2"});
    EXPECT_EQ(socket->GetSocketState(), CClientSocket::kStateFailed);
    EXPECT_EQ(fake.shutdowns, 1);
    // The failed socket is not checked again, so the close is reported a single time.
    now = 30000;
    CClientSocket::update(0);
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(ClientSocketTest, DataAndTheEndOfAPauseRestartTheSilenceCheck) {
    Connect();
    now = 5000;
    fake.incoming.push_back(Wire(0x100, 0, Pattern(4)));
    CClientSocket::update(0);
    // 8000 ms after the data at 5000, though 12000 after connecting, so the limit must count from
    // the data.
    now = 13000;
    CClientSocket::update(0);
    EXPECT_TRUE(events.empty());
    now = 60000;
    // No update runs between 13000 and 60000. Ending the pause moves the start of the count to
    // 60000, otherwise the next update would close a connection that was merely not looked at.
    CClientSocket::setPauseState(true);
    CClientSocket::setPauseState(false);
    CClientSocket::update(0);
    now = 68000;
    CClientSocket::update(0);
    EXPECT_TRUE(events.empty());
    now = 68001;
    CClientSocket::update(0);
    EXPECT_EQ(events, Events{"close:-2"});
}

// ---- receiving

struct StreamCase {
    const char* name;
    std::vector<Bytes> reads;       // one read per update
    bool endAfterReads;             // then the peer ends the stream
    std::vector<size_t> delivered;  // messages delivered after each update
    std::vector<Bytes> expected;
    Events events;
};

class ReceiveStream : public ClientSocketTest, public ::testing::WithParamInterface<StreamCase> {};

// The count taken after each update is a running total: {0, 1} means that the first read completed
// no message and the second completed one. This pins down when a message is delivered, not just
// that it is.
TEST_P(ReceiveStream, SplitsDecodesAndCloses) {
    const StreamCase& c = GetParam();
    Connect();
    std::vector<size_t> delivered;
    for (const Bytes& read : c.reads) {
        fake.incoming.push_back(read);
        CClientSocket::update(0);
        delivered.push_back(messages.size());
    }
    if (c.endAfterReads) {
        fake.ended = true;
        CClientSocket::update(0);
    }
    EXPECT_EQ(delivered, c.delivered);
    EXPECT_EQ(messages, c.expected);
    EXPECT_EQ(events, c.events);
}

// Builds the eight header bytes by hand, so that rows can hold values a normal sender would not
// produce. The length covers header and body, and bytes 4 and 6 stay zero.
Bytes Header(uint16_t length, uint16_t id, uint8_t flags, uint8_t headerLength) {
    Bytes h(8, 0);
    msgcodec::WriteU16(h.data(), length);
    msgcodec::WriteU16(h.data() + 2, id);
    h[5] = flags;
    h[7] = headerLength;
    return h;
}

Bytes Slice(const Bytes& b, size_t from, size_t to) {
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(to));
}

// Damages one byte behind the length field, so the splitter still cuts the message out correctly
// and the failure comes from decoding.
Bytes CorruptCompressed() {
    Bytes m = Wire(0x100, msgcodec::kFlagCompression, Bytes(3000, 'a'));
    m[12] ^= 0xFF;
    return m;
}

// Received messages keep the flags they were sent with, which is why the expected ones carry 6
// (XOR and substitution) and 0x0A (compression and XOR).
std::vector<StreamCase> StreamCases() {
    const Bytes a = Wire(0x100, msgcodec::kFlagXor | msgcodec::kFlagSubstitution, Pattern(30));
    const Bytes b = Wire(0x101, 0, Pattern(5));
    // 8192 bytes with its header, the largest message taken; the row with 8193 is one too long.
    const Bytes big = Wire(0x102, 0, Pattern(8192 - 8));
    const Bytes packed = Wire(0x103, msgcodec::kFlagCompression | msgcodec::kFlagXor, Bytes(6000, 'z'));
    const Bytes pinged = Concat({a, sockettest::PingReply(1), b});
    const uint8_t fragmentOfOtherId[] = {0x24, 0x00, 0x01, 0x10, 0x00, 0x41, 0x00, 0x08};
    Bytes other(fragmentOfOtherId, fragmentOfOtherId + 8);
    other.resize(36, 0xAB);
    const std::vector<Bytes> pieces = codectest::Fragment(
        sockettest::Plain(0x2001, 0, Pattern(14000)), msgcodec::kFlagXor | msgcodec::kFlagSubstitution);
    // The joined message is expected to carry byte 4 of the pieces, so it is copied from the first
    // one.
    const Bytes whole = codectest::Delivered(sockettest::Plain(0x2001, 0, Pattern(14000)),
                                             msgcodec::kFlagXor | msgcodec::kFlagSubstitution, pieces.at(0)[4]);
    // A bad message closes with 0, the end of the stream with -1. A length that is too large
    // closes on its header alone, since waiting for a body that cannot fit would never end.
    // Messages in front of a bad one are delivered and those behind it are not. Pieces sent as 2,
    // 0 and then 1 give nothing until the gap is filled, then one whole message.
    return {
        {"twoMessagesInOneRead", {Concat({a, b})}, false, {2}, {Received(0x100, 6, Pattern(30)), Received(0x101, 0, Pattern(5))}, {}},
        {"splitOverTwoReads", {Slice(a, 0, 11), Slice(a, 11, a.size())}, false, {0, 1}, {Received(0x100, 6, Pattern(30))}, {}},
        {"headerSplitOverTwoReads", {Slice(b, 0, 3), Slice(b, 3, b.size())}, false, {0, 1}, {Received(0x101, 0, Pattern(5))}, {}},
        {"largestMessage", {Slice(big, 0, 5000), Slice(big, 5000, big.size())}, false, {0, 1}, {Received(0x102, 0, Pattern(8184))}, {}},
        {"compressedThenAnother", {Concat({packed, b})}, false, {2}, {Received(0x103, 0x0A, Bytes(6000, 'z')), Received(0x101, 0, Pattern(5))}, {}},
        {"pingReplyBetweenMessages", {pinged}, false, {2}, {Received(0x100, 6, Pattern(30)), Received(0x101, 0, Pattern(5))}, {}},
        {"fragmentOfAnotherIdAsItCame", {other}, false, {1}, {other}, {}},
        {"fragmentsInAnyOrder", {Concat({pieces[2], pieces[0]}), pieces[1]}, false, {0, 1}, {whole}, {}},
        {"lengthZero", {Header(0, 1, 0, 8)}, false, {0}, {}, {"close:0"}},
        {"lengthBelowEight", {Header(7, 1, 0, 8)}, false, {0}, {}, {"close:0"}},
        {"tooLongClosesAtItsHeader", {Header(8193, 1, 0, 8)}, false, {0}, {}, {"close:0"}},
        {"encodedShorterThanItsHeader", {Concat({Header(12, 1, 0x40, 20), Bytes(4, 0)})}, false, {0}, {}, {"close:0"}},
        {"undecodable", {CorruptCompressed()}, false, {0}, {}, {"close:0"}},
        {"nothingReadAfterABadMessage", {Concat({b, Header(0, 1, 0, 8), b})}, false, {1}, {Received(0x101, 0, Pattern(5))}, {"close:0"}},
        {"endOfStreamAfterData", {b}, true, {1}, {Received(0x101, 0, Pattern(5))}, {"close:-1"}},
    };
}

INSTANTIATE_TEST_SUITE_P(Cases, ReceiveStream, ::testing::ValuesIn(StreamCases()), codectest::CaseName());

TEST_F(ClientSocketTest, WithoutMessageCallbackFragmentsAreNotKept) {
    // Cleared before connecting, so nobody could receive the joined message and storing its pieces
    // would only use memory.
    CClientSocket::setCallback({}, {}, {});
    Connect();
    const std::vector<Bytes> pieces = codectest::Fragment(sockettest::Plain(0x2001, 0, Pattern(14000)), 0);
    fake.incoming.push_back(pieces[0]);
    CClientSocket::update(0);
    EXPECT_EQ(socket->WaitingPacketCount(), 0u);
}

TEST_F(ClientSocketTest, ReadThatWouldBlockIsNotAClose) {
    Connect();
    // Readiness can be reported with nothing to read. That must be told apart from a read that
    // finds the stream ended.
    fake.readReadyWithoutData = true;
    Updates(3, 0);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(socket->GetSocketState(), CClientSocket::kStateConnected);
}

// ---- what callbacks may do during delivery

TEST_F(ClientSocketTest, ClosingFromTheCallbackDiscardsTheRest) {
    Connect();
    // Both messages come in one read, so the second is already in the buffer when the first one's
    // callback closes the socket. The splitter has to notice this before it goes on.
    onMessage = [this] { socket->CloseSocket(); };
    fake.incoming.push_back(Concat({Wire(1, 0, Pattern(3)), Wire(2, 0, Pattern(3))}));
    CClientSocket::update(0);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(socket->GetSocketState(), CClientSocket::kStateClosed);
    EXPECT_TRUE(socket->ConnectToServer(kLoopback, 4000));  // a fresh socket with an empty buffer
    fake.connectReady = hostos::kWritable;
    // The bytes left from the old connection must not appear on the new one, so the count stays at
    // 1.
    Updates(2, 0);
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(ClientSocketTest, UnlistingFromTheCallbackKeepsAFullBuffer) {
    Connect();
    Bytes full;
    // Eight messages of 1024 bytes fill the receive buffer of 8192 to the last byte.
    for (int i = 0; i < 8; ++i) full = Concat({full, Wire(static_cast<uint16_t>(i), 0, Pattern(1024 - 8))});
    ASSERT_EQ(full.size(), msgcodec::kMaxReceivedMessage);
    onMessage = [this] {
        socket->SetNeedUpdate(false);
        // Last in the hook, because it destroys the lambda that is running, with the captured
        // this.
        onMessage = nullptr;
    };
    fake.incoming.push_back(full);
    CClientSocket::update(0);
    // The socket is no longer listed for updates, so this pass must leave the seven waiting
    // messages alone.
    CClientSocket::update(0);
    EXPECT_EQ(messages.size(), 1u);
    socket->SetNeedUpdate(true);
    // With no free room a read could bring nothing, so the buffer has to be emptied first. The
    // missing close event shows that a full buffer is not taken for an ended stream.
    CClientSocket::update(0);  // nothing new arrives: the kept messages come first
    EXPECT_EQ(messages.size(), 8u);
    EXPECT_EQ(msgcodec::MessageId(messages.back().data()), 7);
    EXPECT_TRUE(events.empty());
}

TEST_F(ClientSocketTest, CallbackMayReplaceCallbacksAndCallUpdate) {
    Connect();
    onMessage = [this] {
        CClientSocket::update(1.0f);                 // does nothing inside a pass
        CClientSocket::setCallback({}, {}, {});      // destroys the slot of the running callback
        events.push_back("still running");
    };
    fake.incoming.push_back(Concat({Wire(1, 0, Pattern(3)), Wire(2, 0, Pattern(3))}));
    CClientSocket::update(0);
    // The second message finds no callback and is dropped. The single read shows that the nested
    // update did not start a pass, and the recorded event shows that the running callback outlived
    // its replacement.
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(fake.reads, 1);
    EXPECT_EQ(events, Events{"still running"});
}

// ---- sending

struct RefusedCase {
    const char* name;
    Bytes message;
    // The size given to SendData, which can be smaller than the buffer really is.
    size_t size;
};

class SendDataRefuses : public ClientSocketTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(SendDataRefuses, WithoutTouchingTheBuffer) {
    const RefusedCase& c = GetParam();
    Connect();
    Bytes buffer = c.message;
    EXPECT_EQ(socket->SendData(buffer.data(), c.size), -1);
    // SendData encodes in the caller's buffer, so the checks must come before the first change: a
    // refused message is left as it was.
    EXPECT_EQ(buffer, c.message);
    EXPECT_TRUE(fake.sent.empty());
}

// The header length in byte 7 is checked when flag 0x80 or 0x40 makes it count: 4 is below the
// fixed eight bytes, and 30 lies beyond a message of 16.
INSTANTIATE_TEST_SUITE_P(
    Cases, SendDataRefuses,
    ::testing::Values(RefusedCase{"bufferBelowEight", Header(8, 1, 0, 8), 7},
                      RefusedCase{"lengthBelowEight", Header(7, 1, 0, 8), 8},
                      RefusedCase{"lengthBeyondBuffer", Concat({Header(20, 1, 0, 8), Bytes(8, 1)}), 16},
                      RefusedCase{"longHeaderBelowEight", Concat({Header(16, 1, 0x80, 4), Bytes(8, 1)}), 16},
                      RefusedCase{"longHeaderBeyondLength", Concat({Header(16, 1, 0x80, 30), Bytes(8, 1)}), 16},
                      RefusedCase{"encodedHeaderBeyondLength", Concat({Header(16, 1, 0x40, 30), Bytes(8, 1)}), 16}),
    codectest::CaseName());

TEST_F(ClientSocketTest, SendDataEncodesInPlaceOnce) {
    Connect();
    // The header length is 0 here and still accepted, since neither of the flags that use it is
    // set.
    Bytes message = Concat({Header(20, 0x300, msgcodec::kFlagXor | msgcodec::kFlagSubstitution, 0), Pattern(12)});
    EXPECT_EQ(socket->SendData(message.data(), message.size()), 20);
    EXPECT_EQ(message[msgcodec::kFlagsOffset] & msgcodec::kFlagEncoded, msgcodec::kFlagEncoded);
    EXPECT_EQ(fake.sent, message);
    // The buffer now carries the encoded flag, so it goes out again byte for byte. Encoding it
    // twice would make it unreadable for the receiver.
    EXPECT_EQ(socket->SendData(message.data(), message.size()), 20);
    EXPECT_EQ(fake.sent, Concat({message, message}));
    const Bytes decoded = SentMessages().at(0);
    EXPECT_EQ(decoded[msgcodec::kFlagsOffset], msgcodec::kFlagXor | msgcodec::kFlagSubstitution);
    EXPECT_EQ(Slice(decoded, 8, decoded.size()), Pattern(12));
}

TEST_F(ClientSocketTest, UnsentTailWaitsAndThePingFollowsIt) {
    Connect();
    Bytes message = sockettest::Plain(0x300, 0, Pattern(92));
    fake.sendRoom = 10;
    // The whole length is returned although only 10 bytes left: the remaining 90 are accepted into
    // the queue and the caller must not send them again.
    EXPECT_EQ(socket->SendData(message.data(), message.size()), 100);
    EXPECT_EQ(fake.sent.size(), 10u);
    EXPECT_EQ(socket->QueuedSendBytes(), 90u);
    Updates(6, 1.0f);  // the ping falls due while the tail waits
    // The ping has to wait behind the tail, because sending it now would put it in the middle of
    // the unfinished message.
    EXPECT_EQ(socket->QueuedSendBytes(), 90u + msgcodec::kPingSize);
    fake.sendRoom = 50;
    CClientSocket::update(0);
    // 90 + 16 bytes were waiting and 50 went out, which leaves 56.
    EXPECT_EQ(socket->QueuedSendBytes(), 56u);
    fake.sendRoom = SIZE_MAX;
    CClientSocket::update(0);
    EXPECT_EQ(socket->QueuedSendBytes(), 0u);
    const std::vector<Bytes> sent = SentMessages();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], Received(0x300, 0, Pattern(92)));
    EXPECT_EQ(msgcodec::MessageId(sent[1].data()), msgcodec::kPingId);
    EXPECT_TRUE(events.empty());
}

TEST_F(ClientSocketTest, FullSendQueueClosesInTheNextUpdate) {
    Connect();
    fake.sendRoom = 0;
    int accepted = 0;
    for (;; ++accepted) {
        // Made anew for each round, as SendData changes the buffer it is given.
        Bytes message = sockettest::Plain(0x300, 0, Pattern(60000));
        if (socket->SendData(message.data(), message.size()) < 0) break;
        ASSERT_LT(accepted, 10);
    }
    // Only whole messages are queued, so the count is the limit divided by 60008, rounded down.
    // The message that does not fit is refused entirely, not cut.
    EXPECT_EQ(accepted, static_cast<int>(CClientSocket::kSendQueueLimit / 60008));
    // The overflow is only noted while sending and reported from the next update, so no callback
    // runs inside SendData.
    EXPECT_TRUE(events.empty());
    CClientSocket::update(0);
    EXPECT_EQ(events, Events{"close:-1"});
    EXPECT_EQ(socket->GetSocketState(), CClientSocket::kStateFailed);
    Bytes message = sockettest::Plain(0x300, 0, Pattern(8));
    EXPECT_EQ(socket->SendData(message.data(), message.size()), -1);
}

TEST_F(ClientSocketTest, QueueThatNeverEmptiesKeepsItsStorageBounded) {
    Connect();
    fake.sendRoom = 0;
    Bytes first = sockettest::Plain(0x300, 0, Pattern(992));
    ASSERT_EQ(socket->SendData(first.data(), first.size()), 1000);
    // Each update the system takes a little less than one message, and the script sends one more.
    constexpr int kRounds = 2000;
    for (int i = 0; i < kRounds; ++i) {
        fake.sendRoom = 999;
        CClientSocket::update(0);
        Bytes next = sockettest::Plain(0x300, 0, Pattern(992));
        ASSERT_EQ(socket->SendData(next.data(), next.size()), 1000);
    }
    // Every round takes 999 bytes out and puts 1000 in, so the backlog grows by one byte a round,
    // from 1000 to 3000, and the queue is at no time empty. Storage that was released only on an
    // empty queue would have grown to about two million bytes by now.
    EXPECT_LT(socket->QueuedSendBytes(), CClientSocket::kSendQueueLimit);
    EXPECT_LE(socket->SendQueueStorageBytes(), socket->QueuedSendBytes());
    fake.sendRoom = SIZE_MAX;
    CClientSocket::update(0);
    const std::vector<Bytes> sent = SentMessages();
    // The first message and one per round, all readable, so dropping the sent front part lost no
    // bytes and moved no message boundary.
    ASSERT_EQ(sent.size(), static_cast<size_t>(kRounds + 1));
    EXPECT_EQ(sent.back(), Received(0x300, 0, Pattern(992)));
    EXPECT_TRUE(events.empty());
}

TEST_F(ClientSocketTest, OverflowDuringAFailedAttemptDoesNotCloseTheNextConnection) {
    ASSERT_TRUE(socket->ConnectToServer(kLoopback, 4000));
    fake.sendRoom = 0;  // sends while connecting wait in the queue
    // Ten messages are more than the queue takes, so the loop ends with a refused send and a close
    // noted for the next update.
    for (int i = 0; i < 10; ++i) {
        Bytes message = sockettest::Plain(0x300, 0, Pattern(60000));
        if (socket->SendData(message.data(), message.size()) < 0) break;
    }
    fake.connectReady = hostos::kWritable | hostos::kBroken;
    CClientSocket::update(0);
    // The attempt fails in that same update, and its result is the one event; the noted close is
    // not reported as well.
    EXPECT_EQ(events, Events{"connect:false"});
    events.clear();
    fake.sendRoom = SIZE_MAX;
    Connect();  // again on the same system socket
    // Both the noted close and the queued bytes belong to the failed attempt. If the note
    // survived, one of these updates would close the new connection.
    Updates(3, 0.0f);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(socket->GetSocketState(), CClientSocket::kStateConnected);
    Bytes message = sockettest::Plain(0x300, 0, Pattern(8));
    EXPECT_EQ(socket->SendData(message.data(), message.size()), 16);
}

TEST_F(ClientSocketTest, SendErrorIsOnlyAResult) {
    Connect();
    fake.sendFails = true;
    Bytes message = sockettest::Plain(0x300, 0, Pattern(8));
    EXPECT_EQ(socket->SendData(message.data(), message.size()), -1);
    // A failed send is told by its result only, and the connection stays up in the next update.
    // The end of a connection is found on the receiving side.
    CClientSocket::update(0);
    EXPECT_TRUE(events.empty());
}

}  // namespace
