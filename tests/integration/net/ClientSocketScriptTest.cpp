// The script class "CClientSocket" against the game-server peer, driven by scripts the way the game
// drives it: connecting, refusals and the connect time-out in summed frame time, the ping cycle and the
// silence limit on a clock the test sets, the ways a connection ends, the messages that reach the message
// callback as ArrayBuffers (whole, coalesced, split, fragmented), what SendData puts on the wire, and the
// class-wide callbacks with their `this`, their clearing and their exceptions.
#include <sstream>
#include <string>
#include <vector>

#include "Classes/Common/net/ClientSocket.h"
#include "Classes/Common/jsbinding/jsb_clientsocket_auto.h"
#include "tests/integration/net/GamePeer.h"
#include "tests/unit/net/SocketTestSupport.h"
#include "tests/unit/jsb/JsTestSupport.h"

namespace {

using sockettest::Bytes;
using sockettest::Pattern;

// Script-side recording: every callback appends to `log`; messages as their bytes joined by commas, or
// their length alone when long.
constexpr const char* kRecorder = R"(
var log = [];
function bytesOf(buffer) {
    if (buffer === null) return 'null';
    var view = new Uint8Array(buffer);
    return view.length > 64 ? 'length ' + view.length : Array.prototype.join.call(view, ',');
}
function record(socket) {
    socket.setCallback(function (ok) { log.push('connect:' + ok); },
                       function (code) { log.push('close:' + code); },
                       function (buffer) { log.push(bytesOf(buffer)); kept.push(buffer); return true; });
}
var kept = [];
var s = new CClientSocket();
record(s);
)";

std::string Joined(const Bytes& bytes) {
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) out += (i ? "," : "") + std::to_string(bytes[i]);
    return out;
}

class ClientSocketScriptTest : public JsTest {
  protected:
    void SetUp() override {
        JsTest::SetUp();
        ASSERT_NE(peer.port(), 0);
        register_all_clientsocket_helper(cx(), global());
        ASSERT_EQ(eval(kRecorder), "undefined");
        port = std::to_string(peer.port());
    }
    void TearDown() override {
        CClientSocket::setClock({});
        JsTest::TearDown();
    }

    // Updates with the frame time given as script text until the script condition holds (real time
    // passes between the updates, for the loopback traffic).
    bool UpdateUntil(const std::string& condition, const std::string& dt = "0", int timeLimitMs = 5000) {
        for (int waited = 0; waited < timeLimitMs; ++waited) {
            if (eval("CClientSocket.update(" + dt + "); " + condition) == "true") return true;
            usleep(1000);
        }
        return false;
    }

    // Connects s to the peer and returns the peer's number of the connection.
    std::string Connect(const std::string& socket = "s") {
        EXPECT_EQ(eval(socket + ".ConnectToServer(2130706433, " + port + ")"), "true");
        EXPECT_TRUE(UpdateUntil(socket + ".GetSocketState() != 2"));
        EXPECT_EQ(eval(socket + ".GetSocketState()"), "3");
        eval("log = []");
        return peer.Must("accept");
    }

    // Makes the test's clock the socket's, starting at `now` milliseconds.
    void UseTestClock() {
        CClientSocket::setClock([this] { return now; });
    }

    std::vector<std::string> Received(const std::string& client, size_t count) {
        peer.Must("wait " + client + " " + std::to_string(count));
        std::istringstream in(peer.Must("received " + client));
        std::vector<std::string> words;
        for (std::string w; in >> w;) words.push_back(w);
        return std::vector<std::string>(words.begin() + 1, words.end());
    }

    GamePeer peer;
    std::string port;
    uint64_t now = 1000;
};

TEST_F(ClientSocketScriptTest, ConnectsByAddressOrName) {
    EXPECT_EQ(eval("s.ConnectToServer(2130706433, " + port + ")"), "true");
    EXPECT_EQ(eval("s.GetSocketState()"), "2");
    ASSERT_TRUE(UpdateUntil("log.length > 0"));
    EXPECT_EQ(eval("log.join() + ' ' + s.GetSocketState()"), "connect:true 3");
    EXPECT_NE(peer.Must("accept"), "");

    EXPECT_EQ(eval("var t = new CClientSocket(); t.ConnectToUrl('127.0.0.1', '" + port + "')"), "true");
    ASSERT_TRUE(UpdateUntil("log.length > 1"));
    EXPECT_EQ(eval("log.join() + ' ' + t.GetSocketState()"), "connect:true,connect:true 3");
}

TEST_F(ClientSocketScriptTest, RefusedAttemptFails) {
    const std::string refused = peer.Must("refuse-port");
    EXPECT_EQ(eval("s.ConnectToServer(2130706433, " + refused + ")"), "true");
    ASSERT_TRUE(UpdateUntil("log.length > 0"));
    EXPECT_EQ(eval("log.join() + ' ' + s.GetSocketState()"), "connect:false 4");
}

TEST_F(ClientSocketScriptTest, ConnectTimeOutCountsSummedFrameTime) {
    const std::string hanging = peer.Must("hang-port");
    const std::vector<std::pair<std::string, std::string>> cases = {{"1.0", "15"}, {"1/60", "883"}};
    for (const auto& [dt, failingUpdate] : cases) {
        EXPECT_EQ(eval("var h = new CClientSocket(); log = []; h.ConnectToServer(2130706433, " + hanging + ");"
                       " var n = 0; while (log.length == 0 && n < 2000) { ++n; CClientSocket.update(" + dt + "); }"
                       " [n, log.join(), h.GetSocketState()].join(' ')"),
                  failingUpdate + " connect:false 4")
            << dt;
    }
}

TEST_F(ClientSocketScriptTest, PingsAtTheirCadenceAndMeasureTheRoundTrip) {
    UseTestClock();
    peer.Must("pings off");  // the reply is sent by hand below, once the clock has moved on
    const std::string client = Connect();
    EXPECT_EQ(eval("for (var i = 0; i < 5; ++i) CClientSocket.update(1.0);"
                   " s.SendData(new Uint8Array([8, 0, 0, 5, 0, 0, 0, 8])); CClientSocket.update(1.0)"),
              "undefined");
    // The marker went out after five seconds of frames, the ping after more than five.
    EXPECT_EQ(Received(client, 2), (std::vector<std::string>{"0500:00:", "ffff:00:e803000000000000"}));

    now = 1234;
    // The ping reply (echoing tick 1000), then a message, in one write.
    peer.Must("send " + client + " raw:1000ffff00000008e803000000000000 msg:501:0");
    ASSERT_TRUE(UpdateUntil("log.length > 0"));
    EXPECT_EQ(eval("log.join() + ' ' + s.GetPing()"), "8,0,1,5,0,0,0,8 234");
    EXPECT_EQ(eval("for (var i = 0; i < 5; ++i) CClientSocket.update(1.0); s.GetPing()"), "234");
    EXPECT_EQ(eval("CClientSocket.update(1.0)"), "undefined");
    EXPECT_EQ(Received(client, 3).back(), "ffff:00:d2040000ea000000");  // tick 1234, last ping 234
}

TEST_F(ClientSocketScriptTest, SilenceOfMoreThanEightSecondsCloses) {
    UseTestClock();
    peer.Must("pings off");
    Connect();
    now = 9000;
    EXPECT_EQ(eval("CClientSocket.update(0); log.join()"), "");
    now = 9001;
    EXPECT_EQ(eval("CClientSocket.update(0); log.join() + ' ' + s.GetSocketState()"), "close:-2 4");
}

TEST_F(ClientSocketScriptTest, ConnectionEndsWithItsCloseCode) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"fin", "close:-1"},
        {"reset", "close:-1"},
        {"send # raw:0000010000000008", "close:0"},                  // length 0
        {"send # raw:0120010000000008", "close:0"},                  // 8193, closed at its header
        {"send # msg:100:0:01 raw:0700010000000008", "close:0"},     // a good message, then length 7
    };
    for (const auto& [command, expected] : cases) {
        eval("s = new CClientSocket(); log = []");
        std::string line = command;
        const std::string client = Connect();
        const size_t mark = line.find('#');
        peer.Must(mark == std::string::npos ? line + " " + client : line.replace(mark, 1, client));
        ASSERT_TRUE(UpdateUntil("log.some(function (e) { return e.startsWith('close'); })")) << command;
        const std::string closes = eval("log.filter(function (e) { return e.startsWith('close'); }).join()");
        EXPECT_EQ(closes + " " + eval("s.GetSocketState()"), expected + " 4") << command;
    }
}

TEST_F(ClientSocketScriptTest, MessagesReachTheCallbackAsArrayBuffers) {
    const std::string client = Connect();
    // Scrambled with the key the C++ side uses, so both sides expect the same header byte 4.
    peer.Must("send " + client + " msg:123:6:0a0b0c:92");
    ASSERT_TRUE(UpdateUntil("log.length > 0"));
    EXPECT_EQ(eval("log.join(';')"), Joined(sockettest::Received(0x123, 6, {0x0A, 0x0B, 0x0C})));

    eval("log = []");
    peer.Must("send " + client + " msg:124:0:*8184");
    ASSERT_TRUE(UpdateUntil("log.length > 0"));
    EXPECT_EQ(eval("var b = new Uint8Array(kept[kept.length - 1]); var bad = 0;"
                   " for (var i = 8; i < b.length; ++i) if (b[i] != (i - 8) % 251) ++bad;"
                   " [log.join(), b[0] + b[1] * 256, bad].join(' ')"),
              "length 8192 8192 0");

    eval("log = []");  // two messages in one write arrive in one pass
    peer.Must("send " + client + " msg:125:0:01 msg:126:8:*300");
    ASSERT_TRUE(UpdateUntil("log.length > 0"));
    EXPECT_EQ(eval("log.join(';')"), "9,0,37,1,0,0,0,8,1;length 308");
    EXPECT_EQ(eval("Array.prototype.join.call(new Uint8Array(kept[kept.length - 1]))"),
              Joined(sockettest::Received(0x126, 8, Pattern(300))));

    eval("log = []");  // a message split over two writes arrives once whole
    peer.Must("send " + client + " msg:127:0:*20 hold=7");
    EXPECT_FALSE(UpdateUntil("log.length > 0", "0", 100));
    peer.Must("release " + client);
    ASSERT_TRUE(UpdateUntil("log.length > 0"));
    EXPECT_EQ(eval("log.join(';')"), Joined(sockettest::Received(0x127, 0, Pattern(20))));

    // Buffers kept by the script outlive their callbacks and collections.
    collect();
    EXPECT_EQ(eval("kept.length + ' ' + kept[0].byteLength + ' ' + new Uint8Array(kept[0])[8]"), "5 11 10");
    EXPECT_EQ(eval("s.GetSocketState()"), "3");
}

TEST_F(ClientSocketScriptTest, FragmentsArriveAsOneMessageInAnyOrder) {
    const std::string client = Connect();
    for (const char* order : {"0,1,2", "2,0,1", "1,2,0"}) {
        eval("log = []");
        peer.Must("send " + client + " frag:2001:06:*14000:" + order);
        ASSERT_TRUE(UpdateUntil("log.length > 0")) << order;
        EXPECT_EQ(eval("var b = new Uint8Array(kept[kept.length - 1]); var bad = 0;"
                       " for (var i = 8; i < b.length; ++i) if (b[i] != (i - 8) % 251) ++bad;"
                       " [log.join(), b[0], b[1], b[2], b[3], b[5], b[7], bad].join(' ')"),
                  "length 14008 0 0 1 32 6 8 0")
            << order;
    }
}

TEST_F(ClientSocketScriptTest, SendDataEncodesTheScriptsBufferInPlace) {
    const std::string client = Connect();
    EXPECT_EQ(eval("var m = new Uint8Array([14, 0, 0x34, 0x12, 0, 6, 0, 8, 1, 2, 3, 4, 5, 6]);"
                   " s.SendData(m); var first = Array.prototype.join.call(m); s.SendData(m);"
                   " [(m[5] & 0x40) != 0, Array.prototype.join.call(m) == first].join()"),
              "true,true");
    // A view shorter than its length field, and one below 8 bytes, send nothing.
    EXPECT_EQ(eval("s.SendData(new Uint8Array([20, 0, 1, 0, 0, 0, 0, 8, 1]));"
                   " s.SendData(new Uint8Array([8, 0, 1, 0]));"
                   " var d = new DataView(new ArrayBuffer(8)); d.setUint8(0, 8); s.SendData(d)"),
              "undefined");
    EXPECT_EQ(Received(client, 3), (std::vector<std::string>{"1234:06:010203040506", "1234:06:010203040506",
                                                             "0000:00:"}));
}

TEST_F(ClientSocketScriptTest, CallbacksAreSharedAndClearedByAnySocket) {
    const std::string first = Connect();
    EXPECT_EQ(eval("var t = new CClientSocket(); var self = null;"
                   " t.setCallback(function (ok) { self = this; log.push('t connect:' + ok); }, null, 5);"
                   " t.ConnectToServer(2130706433, " + port + ")"),
              "true");
    ASSERT_TRUE(UpdateUntil("log.length > 0"));
    EXPECT_EQ(eval("log.join() + ' ' + (self === t)"), "t connect:true true");
    peer.Must("accept");
    // s's connection now gets a message and its end, but nobody listens any more.
    peer.Must("send " + first + " msg:100:0:01");
    peer.Must("fin " + first);
    ASSERT_TRUE(UpdateUntil("s.GetSocketState() == 4"));
    EXPECT_EQ(eval("log.length"), "1");
}

TEST_F(ClientSocketScriptTest, ThrowingCallbackIsReportedAndTheNextOneRuns) {
    const std::string client = Connect();
    eval("s.setCallback(null, null, function (b) { if (b.byteLength == 9) throw new Error('bad turn');"
         " log.push(b.byteLength); return true; })");
    peer.Must("send " + client + " msg:100:0:01 msg:101:0:0202");
    ASSERT_TRUE(UpdateUntil("log.length > 0"));
    EXPECT_EQ(eval("log.join()"), "10");
    bool reported = false;
    for (const std::string& line : logLines()) reported = reported || line.find("bad turn") != std::string::npos;
    EXPECT_TRUE(reported);
}

}  // namespace
