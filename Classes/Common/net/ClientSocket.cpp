// The client socket's state machine, receive splitter and send queue. Every socket call answers at once;
// EINTR and would-block are never failures. The three class-wide callbacks live in shared pointers that
// each call copies first, so a callback that replaces them while it runs keeps itself alive.
#include "Classes/Common/net/ClientSocket.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include "Classes/Common/protocol/MsgCodec.h"
#include "Classes/Common/protocol/MsgPing.h"
#include "platform/engine/MessageBox.h"
#include "platform/os/Tick.h"

using namespace msgcodec;

namespace {

struct ClassCallbacks {
    std::shared_ptr<const CClientSocket::ConnectCallback> connect;
    std::shared_ptr<const CClientSocket::CloseCallback> close;
    std::shared_ptr<const CClientSocket::MessageCallback> message;
};

// Never destroyed: the callbacks may hold script values that only the runtime's teardown may release.
ClassCallbacks& classCallbacks() {
    static auto* callbacks = new ClassCallbacks;
    return *callbacks;
}

CClientSocket::Clock& clockOverride() {
    static auto* clock = new CClientSocket::Clock;
    return *clock;
}

uint64_t nowMs() {
    const CClientSocket::Clock& clock = clockOverride();
    return clock ? clock() : hostos::monotonicMilliseconds();
}

uint32_t tickNow() { return static_cast<uint32_t>(nowMs()); }

template <class Callback>
std::shared_ptr<const Callback> share(Callback callback) {
    return callback ? std::make_shared<const Callback>(std::move(callback)) : nullptr;
}

// Copies the slot before calling, so the callback survives being replaced from inside itself.
template <class Callback, class... Args>
void callSlot(const std::shared_ptr<const Callback>& slot, Args... args) {
    const std::shared_ptr<const Callback> running = slot;
    if (running) {
        (*running)(args...);
    }
}

// The header length a message will have on the wire: byte 7 when the sender chose it (long-header flag)
// or when the message is encoded already, else the 8 that the encoder writes.
size_t effectiveHeaderLength(const uint8_t* message) {
    const uint8_t flags = MessageFlags(message);
    return (flags & (kFlagLongHeader | kFlagEncoded)) ? MessageHeaderLength(message) : kHeaderSize;
}

int32_t addSaturating(int32_t total, int64_t step) {
    return static_cast<int32_t>(
        std::min<int64_t>(static_cast<int64_t>(total) + step, std::numeric_limits<int32_t>::max()));
}

}  // namespace

CClientSocket::CClientSocket() : CClientSocket(hostos::systemSockets()) {}

CClientSocket::CClientSocket(hostos::SocketApi& sockets)
    : _sockets(sockets), _fragments(ReassemblyLimits{}, [] { return nowMs(); }) {}

CClientSocket::~CClientSocket() {
    if (_socket != hostos::kNoSocket) {
        _sockets.close(_socket);
    }
}

bool CClientSocket::Encode(uint8_t* message) { return msgcodec::Encode(message); }

uint32_t CClientSocket::Decode(uint8_t* message, size_t storage) { return msgcodec::Decode(message, storage); }

bool CClientSocket::CreateSocket(int family) { return CreateNativeSocket(hostos::nativeAddressFamily(family)); }

bool CClientSocket::CreateNativeSocket(int nativeFamily) {
    if (_socket != hostos::kNoSocket) {
        return false;
    }
    const hostos::SocketHandle socket = _sockets.openStream(nativeFamily);
    if (socket == hostos::kNoSocket) {
        cocos2d::MessageBox("创建套接字失败", "log");
        return false;
    }
    _socket = socket;
    ++_generation;
    _state = kStateCreated;
    _pingTimeMs = 0;
    _filled = 0;
    _connectElapsedMs = 0;
    SetNeedUpdate(true);
    return true;
}

bool CClientSocket::StartConnect(const hostos::SocketAddress& address) {
    if (_sockets.connect(_socket, address) == hostos::ConnectStatus::kFailed) {
        return false;
    }
    // Each attempt gets the whole time-out, also a second one on the same socket.
    _connectElapsedMs = 0;
    _state = kStateConnecting;
    return true;
}

bool CClientSocket::ConnectToServer(uint32_t host, uint16_t port) {
    if (_socket == hostos::kNoSocket && !CreateNativeSocket(AF_INET)) {
        return false;
    }
    return StartConnect(hostos::ipv4Address(host, port));
}

bool CClientSocket::ConnectToUrl(const std::string& host, uint16_t port) {
    hostos::SocketAddress address;
    if (!_sockets.resolveFirst(host, std::to_string(port), &address)) {
        return false;
    }
    if (_socket == hostos::kNoSocket && !CreateNativeSocket(address.family)) {
        return false;
    }
    return StartConnect(address);
}

int CClientSocket::SendData(uint8_t* message, size_t size) {
    if (size < kHeaderSize) {
        return -1;
    }
    const size_t length = MessageLength(message);
    const size_t headerLength = effectiveHeaderLength(message);
    if (length < kHeaderSize || length > size || headerLength < kHeaderSize || headerLength > length) {
        return -1;
    }
    if (!Encode(message)) {
        return -1;
    }
    const size_t encodedLength = MessageLength(message);
    return SendOrQueue(message, encodedLength) ? static_cast<int>(encodedLength) : -1;
}

bool CClientSocket::SendOrQueue(const uint8_t* bytes, size_t count) {
    if (_socket == hostos::kNoSocket || _sendOverflowed) {
        return false;
    }
    size_t sent = 0;
    if (QueuedSendBytes() == 0) {
        switch (_sockets.send(_socket, bytes, count, &sent)) {
            case hostos::IoStatus::kDone:
                break;
            case hostos::IoStatus::kWouldBlock:
                sent = 0;
                break;
            default:
                return false;
        }
        if (sent >= count) {
            return true;
        }
    }
    const size_t rest = count - sent;
    if (QueuedSendBytes() + rest > kSendQueueLimit) {
        // The stream may hold the head of a message whose tail can no longer follow: the connection is
        // unusable. It closes in the next update, where the close callback belongs.
        DropSendQueue();
        _sendOverflowed = true;
        return false;
    }
    // The bytes already sent go before more are appended, or a queue that never quite empties would keep
    // every byte it ever held.
    _sendQueue.erase(_sendQueue.begin(), _sendQueue.begin() + static_cast<std::ptrdiff_t>(_sendQueueHead));
    _sendQueueHead = 0;
    _sendQueue.insert(_sendQueue.end(), bytes + sent, bytes + count);
    return true;
}

void CClientSocket::FlushSendQueue() {
    while (QueuedSendBytes() > 0) {
        size_t sent = 0;
        const hostos::IoStatus status =
            _sockets.send(_socket, _sendQueue.data() + _sendQueueHead, QueuedSendBytes(), &sent);
        if (status == hostos::IoStatus::kWouldBlock || (status == hostos::IoStatus::kDone && sent == 0)) {
            return;
        }
        if (status != hostos::IoStatus::kDone) {
            // The bytes can go nowhere; the read side reports the broken connection.
            DropSendQueue();
            return;
        }
        _sendQueueHead += sent;
    }
    DropSendQueue();
}

void CClientSocket::DropSendQueue() {
    _sendQueue.clear();
    _sendQueueHead = 0;
}

void CClientSocket::CloseSocket() {
    if (_socket != hostos::kNoSocket) {
        _sockets.close(_socket);
        _socket = hostos::kNoSocket;
        ++_generation;
        SetNeedUpdate(false);
        _filled = 0;
        DropSendQueue();
        _sendOverflowed = false;
    }
    _state = kStateClosed;
}

uint32_t CClientSocket::GetPing() const {
    if (!_pingOutstanding) {
        return _pingTimeMs;
    }
    return std::max(_pingTimeMs, tickNow() - _pingTick);
}

void CClientSocket::SetNeedUpdate(bool need) { UpdateList::global().SetNeedUpdate(this, need); }

void CClientSocket::update(float dt) { UpdateList::global().Update(dt); }

void CClientSocket::setCallback(ConnectCallback connect, CloseCallback close, MessageCallback message) {
    ClassCallbacks& callbacks = classCallbacks();
    callbacks.connect = share(std::move(connect));
    callbacks.close = share(std::move(close));
    callbacks.message = share(std::move(message));
}

void CClientSocket::setPauseState(bool paused) {
    if (!paused) {
        UpdateList::global().ForEachActive([](UpdateTarget& target) { target.OnPauseEnded(); });
    }
}

void CClientSocket::setClock(Clock clock) { clockOverride() = std::move(clock); }

void CClientSocket::OnPauseEnded() {
    _lastReceiveMs = nowMs();
    _silenceCheckOn = true;
}

void CClientSocket::Poll(float dt) {
    if (_socket == hostos::kNoSocket) {
        return;
    }
    if (_state == kStateConnecting) {
        PollConnecting(dt);
    } else if (_state == kStateConnected) {
        PollConnected(dt);
    }
}

void CClientSocket::PollConnecting(float dt) {
    unsigned ready = 0;
    if (!_sockets.pollNow(_socket, hostos::kWritable, &ready)) {
        OnConnect(false);
        return;
    }
    if (ready == 0) {
        _connectElapsedMs = addSaturating(_connectElapsedMs, static_cast<int32_t>(dt * 1000.0f + 0.5f));
        if (_connectElapsedMs >= _connectTimeOutMs) {
            _sockets.shutdownBoth(_socket);
            OnConnect(false);
        }
        return;
    }
    int error = 0;
    const bool ok = !(ready & hostos::kBroken) && _sockets.pendingError(_socket, &error) && error == 0;
    OnConnect(ok);
}

void CClientSocket::PollConnected(float dt) {
    if (_sendOverflowed) {
        _sendOverflowed = false;
        OnClose(kCloseBroken);
        return;
    }
    FlushSendQueue();
    _pingTimer += dt;
    if (!_pingOutstanding && _pingTimer > kPingIntervalSeconds) {
        SendPing();
    }
    // Bytes kept back when a callback unlisted this socket come first, before anything new is read.
    const unsigned generation = _generation;
    ProcessReceived();
    if (_generation != generation || _state != kStateConnected || !UpdateList::global().IsUpdatingEntryActive()) {
        return;
    }
    unsigned ready = 0;
    if (!_sockets.pollNow(_socket, hostos::kReadable, &ready)) {
        OnClose(kCloseBroken);
        return;
    }
    const uint64_t now = nowMs();
    if (ready & (hostos::kReadable | hostos::kBroken)) {
        _lastReceiveMs = now;
        OnReceive();
        return;
    }
    if (_silenceCheckOn && now > _lastReceiveMs && now - _lastReceiveMs > kSilenceLimitMs) {
        _silenceCheckOn = false;
        OnClose(kCloseSilent);
    }
}

void CClientSocket::SendPing() {
    _pingOutstanding = true;
    _pingTick = tickNow();
    uint8_t ping[kPingSize];
    BuildPing(ping, _pingTick, _pingTimeMs);
    if (Encode(ping)) {
        // A ping that cannot go out is not retried: its reply never comes, and the silence check decides.
        (void)SendOrQueue(ping, MessageLength(ping));
    }
    _pingTimer = 0.0f;
}

void CClientSocket::OnConnect(bool ok) {
    if (ok) {
        _state = kStateConnected;
        _pingTimer = 0.0f;
        _pingOutstanding = false;
        _lastReceiveMs = nowMs();
        _silenceCheckOn = true;
    } else {
        _state = kStateFailed;
        // Nothing of the failed attempt goes out, so an overflow of its queue must not close the next one.
        DropSendQueue();
        _sendOverflowed = false;
    }
    callSlot(classCallbacks().connect, ok);
}

void CClientSocket::OnClose(int code) {
    _sockets.shutdownBoth(_socket);
    _state = kStateFailed;
    DropSendQueue();
    callSlot(classCallbacks().close, code);
}

void CClientSocket::OnReceive() {
    const size_t room = sizeof(_receive) - _filled;
    if (room == 0) {
        return;  // cannot happen after ProcessReceived; a read of 0 bytes would look like the peer's end
    }
    size_t received = 0;
    switch (_sockets.receive(_socket, _receive + _filled, room, &received)) {
        case hostos::IoStatus::kDone:
            _filled += received;
            ProcessReceived();
            return;
        case hostos::IoStatus::kWouldBlock:
            return;
        default:
            OnClose(kCloseBroken);
            return;
    }
}

void CClientSocket::ProcessReceived() {
    const unsigned generation = _generation;
    size_t offset = 0;
    while (UpdateList::global().IsUpdatingEntryActive() && _state == kStateConnected) {
        const size_t waiting = _filled - offset;
        if (waiting < kHeaderSize) {
            break;
        }
        uint8_t* message = _receive + offset;
        const size_t length = MessageLength(message);
        if (length > kMaxReceivedMessage || length < kHeaderSize) {
            OnClose(kCloseBadMessage);
            break;
        }
        if (length > waiting) {
            break;
        }
        // Counted as handled before the callbacks run, which may close or re-create this socket.
        offset += length;
        if (!HandleMessage(message, length) || _generation != generation) {
            break;
        }
    }
    if (_generation != generation) {
        return;  // the buffer was reset along with the socket
    }
    _filled -= offset;
    if (offset > 0 && _filled > 0) {
        std::memmove(_receive, _receive + offset, _filled);
    }
}

bool CClientSocket::HandleMessage(uint8_t* message, size_t length) {
    const uint8_t flags = MessageFlags(message);
    if (flags & kFlagFragment) {
        // Fragments are decoded as a whole once reassembled; without a message callback they are dropped.
        if (classCallbacks().message) {
            DeliverMessage(message, length);
        }
        return true;
    }
    uint8_t* decoded = message;
    size_t storage = length;
    if ((flags & kFlagEncoded) && (flags & kFlagCompression)) {
        // Decompression grows the message: it gets a buffer of its own with the full room.
        std::memcpy(_decodeScratch, message, length);
        decoded = _decodeScratch;
        storage = sizeof(_decodeScratch);
    }
    if (Decode(decoded, storage) != kDecodeOk) {
        OnClose(kCloseBadMessage);
        return false;
    }
    if (IsPingReply(decoded)) {
        TakePingReply(decoded);
    } else if (classCallbacks().message) {
        DeliverMessage(decoded, MessageLength(decoded));
    }
    return true;
}

void CClientSocket::TakePingReply(const uint8_t* reply) {
    // Only an answer to an outstanding ping that holds the echoed tick measures anything.
    uint32_t pingMs = 0;
    if (_pingOutstanding && PingTimeFromReply(reply, tickNow(), &pingMs)) {
        _pingOutstanding = false;
        _pingTimeMs = pingMs;
    }
}

void CClientSocket::DeliverMessage(uint8_t* message, size_t length) {
    const ClassCallbacks& callbacks = classCallbacks();
    if ((MessageFlags(message) & kFlagFragment) && IsReassembledId(MessageId(message))) {
        std::unique_ptr<CMsgPacket> packet = _fragments.Add(message, length);
        if (packet) {
            callSlot(callbacks.message, ClientSocketData{packet->Buffer(), static_cast<int32_t>(packet->Length())});
        }
        return;
    }
    callSlot(callbacks.message, ClientSocketData{message, static_cast<int32_t>(length)});
}
