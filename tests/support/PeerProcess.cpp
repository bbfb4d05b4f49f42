// fork/exec with two pipes; the child's stdin closing (our end going away) also ends a peer that reads
// its commands until end of input.
#include "tests/support/PeerProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

// Runs a Python script as a child process and exchanges lines with it over two pipes. Commands go
// out through a flushed FILE, and answers come in through poll and read into _pending, which keeps
// bytes past the returned line for the next call. A failed pipe or fork leaves _in and _out at
// their defaults, and later calls turn that into "ERR" answers.
PeerProcess::PeerProcess(const std::string& script, const std::vector<std::string>& args) {
    int toPeer[2], fromPeer[2];
    // Close-on-exec keeps these ends out of other programs the process starts, where a stray write
    // end would hold back end of input. The copies made by dup2 do not carry the flag.
    if (pipe2(toPeer, O_CLOEXEC) != 0) return;
    if (pipe2(fromPeer, O_CLOEXEC) != 0) {
        close(toPeer[0]);
        close(toPeer[1]);
        return;
    }
    const std::string path = std::string(HOST_SOURCE_DIR) + "/tests/peers/" + script;
    std::vector<std::string> words = {HOST_PYTHON, "-u", path};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers refer to the strings in words, which must not change or move until execv.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    _pid = fork();
    if (_pid == 0) {
        dup2(toPeer[0], STDIN_FILENO);
        dup2(fromPeer[1], STDOUT_FILENO);
        execv(HOST_PYTHON, argv.data());
        // _exit skips the exit handlers and stdio buffers copied from the parent.
        _exit(127);
    }
    close(toPeer[0]);
    // While the parent held this write end, reading could never report that the peer ended.
    close(fromPeer[1]);
    if (_pid < 0) {
        close(toPeer[1]);
        close(fromPeer[0]);
        return;
    }
    _in = fdopen(toPeer[1], "w");
    _out = fromPeer[0];
}

PeerProcess::~PeerProcess() {
    if (_in != nullptr) {
        fputs("quit\n", _in);
        fclose(_in);
    }
    if (_out >= 0) close(_out);
    if (_pid > 0) {
        // 500 waits of 10 ms give the peer about 5 seconds to quit before it is killed.
        for (int i = 0; i < 500; ++i) {
            if (waitpid(_pid, nullptr, WNOHANG) == _pid) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(_pid, SIGKILL);
        waitpid(_pid, nullptr, 0);
    }
}

std::string PeerProcess::ReadLine(int timeLimitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeLimitMs);
    for (;;) {
        const size_t end = _pending.find('\n');
        if (end != std::string::npos) {
            std::string line = _pending.substr(0, end);
            _pending.erase(0, end + 1);
            return line;
        }
        // The time left is worked out anew on each pass, so a peer sending partial lines cannot
        // extend the limit.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd entry{_out, POLLIN, 0};
        if (_out < 0 || left.count() <= 0 || poll(&entry, 1, static_cast<int>(left.count())) <= 0) {
            return "ERR no answer from the peer";
        }
        char buffer[4096];
        const ssize_t n = read(_out, buffer, sizeof buffer);
        if (n <= 0) return "ERR the peer ended";
        _pending.append(buffer, static_cast<size_t>(n));
    }
}

std::string PeerProcess::Command(const std::string& line, bool* ok) {
    if (_in == nullptr) {
        if (ok) *ok = false;
        return "ERR no peer";
    }
    fputs((line + "\n").c_str(), _in);
    fflush(_in);
    std::string answer = ReadLine();
    const bool good = answer.rfind("OK", 0) == 0;
    if (ok) *ok = good;
    // "OK 3" gives "3". A bare "OK" has two characters, and starting at 3 would throw.
    return good ? answer.substr(answer.size() > 2 ? 3 : 2) : answer;
}
