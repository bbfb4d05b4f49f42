// A private Xvfb server for one test process: started on a display number it picks itself (-displayfd,
// so two test runs never race for the same number) and stopped by its process id.
#pragma once

#include <sys/types.h>

#include <string>

namespace enginetest {

class XvfbServer {
  public:
    // False when Xvfb is not installed or did not come up; why() then says which.
    bool start();
    void stop();
    ~XvfbServer() { stop(); }

    const std::string& display() const { return _display; }
    const std::string& why() const { return _why; }

  private:
    pid_t _pid = -1;
    std::string _display;
    std::string _why;
};

// Whether an executable of this name is on PATH.
bool onPath(const std::string& program);
// Runs a shell command line of our own (never outside text) and returns what it printed on stdout.
std::string runCommand(const std::string& commandLine);

}  // namespace enginetest
