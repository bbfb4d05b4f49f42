// The debugger output channel (OutputDebugStringW on the original platform). Linux has no such channel:
// text goes to standard error only while a debugger traces the process, where it shows up in the
// debugger's console, and is dropped otherwise, as the original's is without a debugger.
// Tests install a sink to see every text.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace hostos {

void writeDebugOutput(std::u16string_view text);

// While a sink is set every text goes to it instead; an empty function removes it.
void setDebugOutputSink(std::function<void(const std::u16string&)> sink);

}  // namespace hostos
