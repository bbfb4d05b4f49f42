// libcurl's process-wide state for the downloader: the global initialisation, made once on first use, and
// the stopping of every downloader worker at process exit. A downloader that nobody destroys (the
// script-facing one lives until exit) must not have its worker inside libcurl while the static teardown
// cleans libcurl up; the exit handler, registered after the initialisation, stops and joins them first.
#pragma once

#include <functional>

namespace cocos2d {
namespace network {

// Initialises libcurl once for the process; false when that failed.
bool ensureCurlInitialised();

// A worker's stop function, run at exit unless removed before. Returns an id for removeExitStop.
int addExitStop(std::function<void()> stop);
void removeExitStop(int id);

}  // namespace network
}  // namespace cocos2d
