// Test support for HTTP transfers: a recorder of one transfer's callbacks, the pump that drives the HTTP
// manager the way CClientSocket::update(dt) does, and the test server's pattern bodies.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Classes/Common/net/HttpClient.h"
#include "Classes/Common/net/UpdateList.h"

namespace httptest {

// The server's pattern body: byte i is i % 251.
inline std::string Pattern(size_t n) {
    std::string out(n, '\0');
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<char>(i % 251);
    return out;
}

// Runs update passes until done() holds; false when it did not within the time limit.
inline bool PumpUntil(const std::function<bool()>& done, int timeLimitMs = 10000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeLimitMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        UpdateList::global().Update(0.016f);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// Records every callback of one transfer: "size:<n>", "complete", "error:<text>"; progress samples apart.
struct Recorder {
    struct Progress {
        unsigned total, now;
        double speed;
    };
    std::vector<std::string> events;
    std::vector<Progress> progress;
    // Run inside the callback after it was recorded (to cancel, restart, ...).
    std::function<void(const std::string& event)> then;

    explicit Recorder(CHttpClient& client) {
        client.setCallback([this](CHttpClient*) { Record("complete"); },
                           [this](CHttpClient*, unsigned total, unsigned now, double speed) {
                               progress.push_back({total, now, speed});
                           },
                           [this](CHttpClient*, const std::string& text) { Record("error:" + text); },
                           [this](CHttpClient*, unsigned size) { Record("size:" + std::to_string(size)); });
    }
    void Record(const std::string& event) {
        events.push_back(event);
        if (then) then(event);
    }
    // The last event is an end (complete or error).
    bool Ended() const {
        return !events.empty() && (events.back() == "complete" || events.back().rfind("error:", 0) == 0);
    }
    std::string Joined() const {
        std::string out;
        for (const std::string& e : events) out += (out.empty() ? "" : " ") + e;
        return out;
    }
};

// Runs the transfer until the client is idle; false when it did not end in time.
inline bool RunToEnd(CHttpClient& client, int timeLimitMs = 10000) {
    return PumpUntil([&] { return !client.IsActive(); }, timeLimitMs);
}

inline std::string Body(const CHttpClient& client) {
    return std::string(client.GetData().begin(), client.GetData().end());
}

}  // namespace httptest
