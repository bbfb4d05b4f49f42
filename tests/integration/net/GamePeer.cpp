// The peer's stdout is read with poll() and a time limit, so a peer that hangs fails the test instead of
// stalling it until CTest's time-out.
#include "tests/integration/net/GamePeer.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "Classes/Common/net/ClientSocket.h"

namespace {

constexpr int kAnswerTimeLimitMs = 30000;

}  // namespace

GamePeer::GamePeer() {
    int toPeer[2], fromPeer[2];
    if (pipe2(toPeer, O_CLOEXEC) != 0 || pipe2(fromPeer, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe2 failed";
        return;
    }
    _pid = fork();
    if (_pid == 0) {
        dup2(toPeer[0], STDIN_FILENO);
        dup2(fromPeer[1], STDOUT_FILENO);
        const std::string script = std::string(HOST_SOURCE_DIR) + "/tests/peers/game_server_peer.py";
        execl(HOST_PYTHON, HOST_PYTHON, "-u", script.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(toPeer[0]);
    close(fromPeer[1]);
    _in = fdopen(toPeer[1], "w");
    _out = fromPeer[0];
    const std::string first = ReadLine();
    if (first.rfind("PORT ", 0) == 0) {
        _port = static_cast<uint16_t>(std::stoi(first.substr(5)));
    } else {
        ADD_FAILURE() << "game server peer did not start: " << first;
    }
}

GamePeer::~GamePeer() {
    if (_in != nullptr) {
        fputs("quit\n", _in);
        fclose(_in);
    }
    if (_out >= 0) close(_out);
    if (_pid > 0) {
        for (int i = 0; i < 500; ++i) {
            if (waitpid(_pid, nullptr, WNOHANG) == _pid) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(_pid, SIGKILL);
        waitpid(_pid, nullptr, 0);
    }
}

std::string GamePeer::ReadLine() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerTimeLimitMs);
    for (;;) {
        const size_t end = _pending.find('\n');
        if (end != std::string::npos) {
            std::string line = _pending.substr(0, end);
            _pending.erase(0, end + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd entry{_out, POLLIN, 0};
        if (_out < 0 || left.count() <= 0 || poll(&entry, 1, static_cast<int>(left.count())) <= 0) {
            return "ERR no answer from the peer";
        }
        char buffer[65536];
        const ssize_t n = read(_out, buffer, sizeof buffer);
        if (n <= 0) return "ERR the peer ended";
        _pending.append(buffer, static_cast<size_t>(n));
    }
}

std::string GamePeer::Command(const std::string& line, bool* ok) {
    if (_in == nullptr) {
        if (ok) *ok = false;
        return "ERR no peer";
    }
    fputs((line + "\n").c_str(), _in);
    fflush(_in);
    std::string answer = ReadLine();
    const bool good = answer.rfind("OK", 0) == 0;
    if (ok) *ok = good;
    return good ? answer.substr(answer.size() > 2 ? 3 : 2) : answer;
}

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
