// The tracer check reads /proc/self/status on every call, because a debugger may attach at any time;
// the log that uses this channel is not on a hot path.
#include "platform/os/DebugOutput.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include "platform/os/CodePage.h"

namespace hostos {
namespace {

std::mutex& sinkMutex() {
    static std::mutex mutex;
    return mutex;
}

std::function<void(const std::u16string&)>& sink() {
    static std::function<void(const std::u16string&)> instance;
    return instance;
}

bool isTraced() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("TracerPid:", 0) == 0) {
            return std::strtol(line.c_str() + 10, nullptr, 10) != 0;
        }
    }
    return false;
}

}  // namespace

void writeDebugOutput(std::u16string_view text) {
    {
        std::lock_guard<std::mutex> lock(sinkMutex());
        if (sink()) {
            sink()(std::u16string(text));
            return;
        }
    }
    if (!isTraced()) {
        return;
    }
    std::string utf8;
    utf16ToUtf8(text, utf8);
    std::fwrite(utf8.data(), 1, utf8.size(), stderr);
}

void setDebugOutputSink(std::function<void(const std::u16string&)> newSink) {
    std::lock_guard<std::mutex> lock(sinkMutex());
    sink() = std::move(newSink);
}

}  // namespace hostos
