// What tests set up for the simulated service (failures and refusals on demand, the recognition text) and
// what it reports back to them (the accepted commands, the number of callbacks). One process-wide object,
// locked, since commands are sent and answers injected from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/voicesdk/VoiceServiceControl.h"

namespace voicesdk {

struct Failure {
    uint32_t result = 0;
    std::string text;
};

class ServiceSettings {
public:
    static ServiceSettings& instance();

    void reset();

    void setInitFailure(int result);
    // The pending Init failure, taken (YVIM_OK when none).
    int takeInitFailure();
    void addRefusal(uint32_t cmdId, int result);
    // The pending refusal of this command, taken (YVIM_OK when none).
    int takeRefusal(uint32_t cmdId);
    void addFailure(control::Operation operation, Failure failure);
    std::optional<Failure> takeFailure(control::Operation operation);
    void setRecognitionText(std::string text);
    std::string recognitionText();

    // Keeps the last kCommandLogLength accepted commands (a long run must not grow without bound).
    static constexpr size_t kCommandLogLength = 4096;
    void recordCommand(control::Command command);
    std::vector<control::Command> takeCommands();
    void countCallback() { m_callbacks.fetch_add(1, std::memory_order_relaxed); }
    uint64_t callbacks() const { return m_callbacks.load(std::memory_order_relaxed); }

private:
    std::mutex m_mutex;
    int m_initFailure = 0;
    std::map<uint32_t, std::deque<int>> m_refusals;
    std::map<control::Operation, std::deque<Failure>> m_failures;
    std::string m_recognitionText;
    std::deque<control::Command> m_commands;
    std::atomic<uint64_t> m_callbacks{0};
};

}  // namespace voicesdk
