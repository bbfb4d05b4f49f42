// The peer runs under tests/support's PeerProcess, which reads its stdout with a time limit, so a peer that
// hangs fails the test instead of stalling it until CTest's time-out.
#include "tests/integration/net/GamePeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Classes/Common/net/ClientSocket.h"

GamePeer::GamePeer() : _process("game_server_peer.py", {}) {
    const std::string first = _process.ReadLine();
    if (first.rfind("PORT ", 0) == 0) {
        _port = static_cast<uint16_t>(std::stoi(first.substr(5)));
    } else {
        ADD_FAILURE() << "game server peer did not start: " << first;
    }
}

GamePeer::~GamePeer() = default;

std::string GamePeer::Command(const std::string& line, bool* ok) { return _process.Command(line, ok); }

std::string GamePeer::Must(const std::string& line) {
    bool ok = false;
    std::string answer = Command(line, &ok);
    if (!ok) ADD_FAILURE() << "peer command \"" << line << "\" failed: " << answer;
    return answer;
}

bool UpdateUntil(const std::function<bool()>& done, float dt, int timeLimitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeLimitMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        CClientSocket::update(dt);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
