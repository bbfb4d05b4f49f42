// Runs tests/peers/game_server_peer.py as a child process and drives it through its command lines: the
// peer listens on 127.0.0.1 and an ephemeral port, and each command gets one answer line.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "tests/support/PeerProcess.h"

class GamePeer {
public:
    GamePeer();
    ~GamePeer();
    GamePeer(const GamePeer&) = delete;
    GamePeer& operator=(const GamePeer&) = delete;

    // 0 when the peer did not start.
    uint16_t port() const { return _port; }

    // Sends one command; returns what follows "OK " (or "ERR ..." with ok false).
    std::string Command(const std::string& line, bool* ok = nullptr);
    // A command that must succeed: a failure is added to the running test.
    std::string Must(const std::string& line);

private:
    PeerProcess _process;
    uint16_t _port = 0;
};

// Calls CClientSocket::update(dt) until done() holds, sleeping a millisecond between passes; false when it
// did not hold within the given wall-clock time.
bool UpdateUntil(const std::function<bool()>& done, float dt = 0.0f, int timeLimitMs = 5000);
