// Starting and stopping the test's own Xvfb.
#include "tests/integration/engine/XvfbServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace enginetest {

// Empty PATH entries are skipped: with "/a::/b" only /a and /b are tried.
bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

// The shell runs the line, so quoting and redirection work. Output keeps its final newline, the
// exit status is dropped, and a failed popen looks like a command that printed nothing.
std::string runCommand(const std::string& commandLine) {
    std::string output;
    FILE* pipe = ::popen(commandLine.c_str(), "r");
    if (pipe == nullptr) return output;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, got);
    ::pclose(pipe);
    return output;
}

bool XvfbServer::start() {
    if (!onPath("Xvfb")) {
        _why = "Xvfb is not installed";
        return false;
    }
    int fds[2];
    // Close-on-exec keeps both original ends out of Xvfb.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        _why = "no pipe";
        return false;
    }
    _pid = ::fork();
    if (_pid == 0) {
        // The write end must survive exec: Xvfb writes the display number to it.
        int fd = ::dup(fds[1]);
        // dup() does not carry close-on-exec over, so this number is still open in Xvfb.
        std::string fdText = std::to_string(fd);
        int devnull = ::open("/dev/null", O_WRONLY);
        ::dup2(devnull, 2);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fdText.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
                 "tcp", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    // The parent has closed its write end, so if the child exits early the read meets end of file
    // and the loop stops without the full wait. On success "99" and a newline give the display
    // ":99".
    pollfd wait{fds[0], POLLIN, 0};
    char c;
    // The number arrives once the server accepts connections; give a slow machine ten seconds.
    while (::poll(&wait, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    // A failed fork also lands here, with no number read.
    if (_pid < 0 || number.empty()) {
        _why = "Xvfb did not start";
        stop();
        return false;
    }
    _display = ":" + number;
    return true;
}

// Waiting reaps the child so that no zombie stays; the -1 set afterwards turns a repeated call
// into a no-op.
void XvfbServer::stop() {
    if (_pid <= 0) return;
    ::kill(_pid, SIGTERM);
    ::waitpid(_pid, nullptr, 0);
    _pid = -1;
}

}  // namespace enginetest
