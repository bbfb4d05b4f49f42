// libcurl's global state and the exit-time stop of downloader workers (see CurlProcess.h).
#include "platform/engine/network/CurlProcess.h"

#include <curl/curl.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace cocos2d {
namespace network {

namespace {

struct ExitStops {
    std::mutex mutex;
    int nextId = 1;
    std::map<int, std::function<void()>> stops;
};

// Never destroyed: the exit handler and late removals may run after other statics are gone.
ExitStops& exitStops() {
    static ExitStops* instance = new ExitStops();
    return *instance;
}

void stopWorkersAtExit() {
    std::map<int, std::function<void()>> stops;
    {
        std::lock_guard<std::mutex> lock(exitStops().mutex);
        stops.swap(exitStops().stops);
    }
    for (auto& entry : stops) entry.second();
    curl_global_cleanup();
}

}  // namespace

bool ensureCurlInitialised() {
    static const bool initialised = [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return false;
        // atexit handlers run in reverse order of registration, before the static destructors that were
        // registered earlier: whoever else cleans libcurl up at exit does so after this.
        std::atexit(stopWorkersAtExit);
        return true;
    }();
    return initialised;
}

int addExitStop(std::function<void()> stop) {
    std::lock_guard<std::mutex> lock(exitStops().mutex);
    const int id = exitStops().nextId++;
    exitStops().stops.emplace(id, std::move(stop));
    return id;
}

void removeExitStop(int id) {
    std::lock_guard<std::mutex> lock(exitStops().mutex);
    exitStops().stops.erase(id);
}

}  // namespace network
}  // namespace cocos2d
