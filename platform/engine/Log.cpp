// The engine's log. Every call becomes exactly one line on standard output, flushed at once so that a
// crash or a test that reads the output never misses the last lines. Calls may come from any thread; the
// sink is called outside the lock so that a sink which logs does not deadlock.
#include "platform/engine/Log.h"

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>

namespace cocos2d {
namespace {

using Sink = std::function<void(const std::string&)>;

std::mutex& logMutex() {
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

std::shared_ptr<const Sink>& currentSink() {
    static auto* sink = new std::shared_ptr<const Sink>;
    return *sink;
}

}  // namespace

void logText(const std::string& text) {
    std::shared_ptr<const Sink> sink;
    {
        std::lock_guard<std::mutex> lock(logMutex());
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        sink = currentSink();
    }
    if (sink) (*sink)(text);
}

void log(const char* format, ...) {
    if (format == nullptr) return;
    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string text;
    if (length > 0) {
        text.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(&text[0], text.size(), format, args);
        text.resize(static_cast<size_t>(length));
    }
    va_end(args);
    logText(text);
}

void setLogSink(std::function<void(const std::string&)> sink) {
    std::shared_ptr<const Sink> next;
    if (sink) next = std::make_shared<const Sink>(std::move(sink));
    std::lock_guard<std::mutex> lock(logMutex());
    currentSink() = std::move(next);
}

}  // namespace cocos2d
