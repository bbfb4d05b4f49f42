// The engine's log: one line per call on standard output. Tests may install a sink that sees every line.
#pragma once

#include <functional>
#include <string>

namespace cocos2d {

void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes text as one line, unformatted (use this for text that may hold '%').
void logText(const std::string& text);

// Every line also goes to the sink while one is set; an empty function removes it.
void setLogSink(std::function<void(const std::string&)> sink);

}  // namespace cocos2d
