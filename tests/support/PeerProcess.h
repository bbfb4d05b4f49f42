// A test peer run as a child process (a Python script under tests/peers) and driven line by line: commands
// go to its stdin, each answer is one line of its stdout, read with a time limit so that a peer that hangs
// fails the test instead of stalling it.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <vector>

class PeerProcess {
public:
    // Runs `python3 -u tests/peers/<script> <args...>`.
    PeerProcess(const std::string& script, const std::vector<std::string>& args);
    // Sends "quit", closes the pipes and waits for the child (killing it when it does not end).
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    bool running() const { return _pid > 0; }
    // The next line of the peer's stdout without its LF, or "ERR ..." when none came in time.
    std::string ReadLine(int timeLimitMs = 30000);
    // Sends one command; returns what follows "OK " (or the whole "ERR ..." answer with ok false).
    std::string Command(const std::string& line, bool* ok = nullptr);

private:
    pid_t _pid = -1;
    FILE* _in = nullptr;
    int _out = -1;
    std::string _pending;
};
