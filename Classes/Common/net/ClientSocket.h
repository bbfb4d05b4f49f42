// CClientSocket: the game-server connection. A non-blocking TCP client without a thread of its own: all
// its work happens in the static update(dt), which the scripts call once a frame and which polls every
// socket on the update list (connect or time out, ping, flush what waits to be sent, read, split the
// stream into messages by their length fields, decode or reassemble them, call back). Three callbacks,
// shared by all sockets, report connection results, broken connections and received messages; they run
// only inside update(dt).
//
// Easy to get wrong: the connect time-out and the ping cadence count summed frame time, the silence limit
// counts clock time; and a callback may close, re-create or unlist the very socket that is calling it,
// so the receive loop re-checks its socket after every delivery.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Classes/Common/protocol/MsgHeader.h"
#include "Classes/Common/protocol/PacketReassembler.h"
#include "Classes/Common/net/UpdateList.h"
#include "platform/os/Socket.h"

// One whole received message, valid only during the message callback.
struct ClientSocketData {
    const uint8_t* data;
    int32_t length;
};

class CClientSocket : public UpdateTarget {
public:
    enum State : int {
        kStateNew = 0,
        kStateCreated = 1,
        kStateConnecting = 2,
        kStateConnected = 3,
        kStateFailed = 4,  // the attempt failed or timed out, or the connection broke
        kStateClosed = 5,
    };
    // Close codes passed to the close callback.
    static constexpr int kCloseBroken = -1;      // read end, read error, overflowing send queue
    static constexpr int kCloseSilent = -2;      // nothing received for longer than kSilenceLimitMs
    static constexpr int kCloseBadMessage = 0;   // a length field out of range or a message that won't decode

    static constexpr int kDefaultConnectTimeOutMs = 15000;
    static constexpr float kPingIntervalSeconds = 5.0f;
    static constexpr uint64_t kSilenceLimitMs = 8000;
    // Bytes a connection may hold back when the system takes less than was sent.
    static constexpr size_t kSendQueueLimit = 256 * 1024;

    using ConnectCallback = std::function<void(bool ok)>;
    using CloseCallback = std::function<void(int code)>;
    using MessageCallback = std::function<bool(ClientSocketData message)>;
    // Milliseconds of a monotonic clock.
    using Clock = std::function<uint64_t()>;

    CClientSocket();
    // For tests: a socket on a stand-in for the system's sockets (which must outlive it).
    explicit CClientSocket(hostos::SocketApi& sockets);
    ~CClientSocket() override;

    // The codec, in place (see MsgCodec.h). Encode refuses (false) a message it cannot encode.
    [[nodiscard]] virtual bool Encode(uint8_t* message);
    [[nodiscard]] virtual uint32_t Decode(uint8_t* message, size_t storage);

    // Makes the system socket (family as the scripts number it) and lists the socket for updates. False
    // when a socket exists already, or when the system refuses (after telling the user).
    [[nodiscard]] bool CreateSocket(int family);
    // Starts connecting to an IPv4 address in host byte order; creates the socket first when needed.
    [[nodiscard]] bool ConnectToServer(uint32_t host, uint16_t port);
    // Resolves host and starts connecting to its first address.
    [[nodiscard]] bool ConnectToUrl(const std::string& host, uint16_t port);

    // Encodes one finished message in place and sends it; what the system does not take now waits in
    // the send queue and goes out in the next updates, before anything sent later. size is the bytes the
    // caller's buffer holds. Refused (-1, nothing sent or changed): a buffer or length field below 8 bytes,
    // a length field beyond the buffer, a header length below 8 or beyond the length field. Also -1: no
    // socket, a send error, or a full send queue (the connection then closes with kCloseBroken in the next
    // update). Otherwise the encoded message's length.
    int SendData(uint8_t* message, size_t size);
    // Closes the system socket (if any) and takes the socket off the update list; state kStateClosed.
    void CloseSocket();

    // The last measured round trip in milliseconds; while a ping waits for its reply, at least the wait.
    uint32_t GetPing() const;
    hostos::SocketHandle GetSocket() const { return _socket; }
    int GetSocketState() const { return _state; }
    int GetConnectTimeOut() const { return _connectTimeOutMs; }
    void SetConnectTimeOut(int milliseconds) { _connectTimeOutMs = milliseconds; }
    // Lists the socket for updates, or takes it off the list (the entry is freed by the next pass).
    void SetNeedUpdate(bool need);

    size_t QueuedSendBytes() const { return _sendQueue.size() - _sendQueueHead; }
    // The queue's storage, bytes already sent included (tests: it stays bounded with the queue).
    size_t SendQueueStorageBytes() const { return _sendQueue.size(); }
    size_t WaitingPacketCount() const { return _fragments.PacketCount(); }

    // One update pass over every listed object; dt is the frame time in seconds. Runs the callbacks.
    // A call from inside a callback does nothing.
    static void update(float dt);
    // Replaces the three class-wide callbacks; an empty one clears its slot. A callback that is running
    // when it is replaced stays alive until it returns.
    static void setCallback(ConnectCallback connect, CloseCallback close, MessageCallback message);
    // Ending a pause (false) restarts the silence check of every listed socket from now.
    static void setPauseState(bool paused);
    // Replaces the clock of the silence check and the ping ticks (tests); an empty one restores the
    // system's monotonic clock.
    static void setClock(Clock clock);

protected:
    void Poll(float dt) override;
    void OnPauseEnded() override;
    virtual void OnConnect(bool ok);
    virtual void OnClose(int code);
    // One read, then the messages it completed.
    virtual void OnReceive();
    // Hands one message on: fragments of a reassembled id go to the packet map, everything else to the
    // message callback.
    void DeliverMessage(uint8_t* message, size_t length);

private:
    [[nodiscard]] bool CreateNativeSocket(int nativeFamily);
    [[nodiscard]] bool StartConnect(const hostos::SocketAddress& address);
    void PollConnecting(float dt);
    void PollConnected(float dt);
    void SendPing();
    // Sends bytes after whatever waits in the queue. False when they can go nowhere.
    [[nodiscard]] bool SendOrQueue(const uint8_t* bytes, size_t count);
    void FlushSendQueue();
    void DropSendQueue();
    // Splits the received bytes into messages and handles each, until they run out or a callback changed
    // this socket; the unhandled rest moves to the front of the buffer.
    void ProcessReceived();
    // False when the message closed the connection.
    [[nodiscard]] bool HandleMessage(uint8_t* message, size_t length);
    void TakePingReply(const uint8_t* reply);

    hostos::SocketApi& _sockets;
    int _state = kStateNew;
    hostos::SocketHandle _socket = hostos::kNoSocket;
    // Counts the sockets this object made and closed: a callback that closes or re-creates the socket
    // during delivery changes it, and the receive loop then stops at once.
    unsigned _generation = 0;

    uint32_t _pingTimeMs = 0;
    uint32_t _pingTick = 0;
    float _pingTimer = 0.0f;
    bool _pingOutstanding = false;

    int _connectTimeOutMs = kDefaultConnectTimeOutMs;
    int32_t _connectElapsedMs = 0;

    bool _silenceCheckOn = false;
    uint64_t _lastReceiveMs = 0;

    // Received bytes not yet handled, from the start of the buffer.
    uint8_t _receive[msgcodec::kMaxReceivedMessage];
    size_t _filled = 0;
    // A compressed message is decoded here, where it has the whole room behind its header to grow into.
    uint8_t _decodeScratch[msgcodec::kMaxReceivedMessage];

    std::vector<uint8_t> _sendQueue;
    size_t _sendQueueHead = 0;
    bool _sendOverflowed = false;

    msgcodec::PacketReassembler _fragments;
};
