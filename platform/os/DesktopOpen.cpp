// The opener is waited for on a detached thread so that it leaves no zombie behind, whatever it opens
// and however long it stays.
#include "platform/os/DesktopOpen.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace hostos {

bool openWithDesktop(const std::string& text) {
    std::string program = "xdg-open";
    // xdg-open takes every argument that begins with "-" as an option and refuses "--", so such a text
    // goes as a path relative to the current directory: no URL scheme begins with "-", so a file is all
    // it can name.
    std::string argument = !text.empty() && text[0] == '-' ? "./" + text : text;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
        return false;
    }
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace hostos
