// The process-wide test settings of the simulated service.
#include "platform/voicesdk/ServiceSettings.h"

#include <iterator>
#include <utility>

#include "platform/voicesdk/YVIM.h"

namespace voicesdk {

// Holds the failures and refusals queued for the service, and the log of commands it accepted,
// behind one mutex. Setters queue an outcome and the matching take call hands it out once, oldest
// first, so each affects a single call. YVIM_Init takes the init failure, and YVIM_SendCmd takes a
// refusal before the command is queued and records the command after.
ServiceSettings& ServiceSettings::instance() {
    // Never destroyed, like the library's service pointer: a service thread still running at exit may use it.
    static ServiceSettings& settings = *new ServiceSettings;
    return settings;
}

void ServiceSettings::reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_initFailure = YVIM_OK;
    m_refusals.clear();
    m_failures.clear();
    m_recognitionText.clear();
    m_commands.clear();
    // The counter is atomic because countCallback() does not take the lock, so a callback counted
    // during a reset may fall on either side of it.
    m_callbacks.store(0);
}

void ServiceSettings::setInitFailure(int result) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_initFailure = result;
}

int ServiceSettings::takeInitFailure() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Reading and clearing in one step under the lock makes the failure hit one Init only; the
    // next one proceeds.
    return std::exchange(m_initFailure, YVIM_OK);
}

void ServiceSettings::addRefusal(uint32_t cmdId, int result) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_refusals[cmdId].push_back(result);
}

int ServiceSettings::takeRefusal(uint32_t cmdId) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_refusals.find(cmdId);
    if (found == m_refusals.end()) {
        return YVIM_OK;
    }
    // A queue found in the map has at least one entry, because it is erased below as soon as it
    // empties; front() depends on that.
    int result = found->second.front();
    found->second.pop_front();
    if (found->second.empty()) {
        m_refusals.erase(found);
    }
    return result;
}

void ServiceSettings::addFailure(control::Operation operation, Failure failure) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failures[operation].push_back(std::move(failure));
}

std::optional<Failure> ServiceSettings::takeFailure(control::Operation operation) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_failures.find(operation);
    if (found == m_failures.end()) {
        return std::nullopt;
    }
    Failure failure = std::move(found->second.front());
    found->second.pop_front();
    if (found->second.empty()) {
        m_failures.erase(found);
    }
    return failure;
}

void ServiceSettings::setRecognitionText(std::string text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_recognitionText = std::move(text);
}

std::string ServiceSettings::recognitionText() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Returns a copy made under the lock, so the caller's text is unaffected by a later set from
    // another thread.
    return m_recognitionText;
}

void ServiceSettings::recordCommand(control::Command command) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Drops the oldest entry when full, so command 4097 pushes out the first. Entries are added
    // one at a time under the lock, so testing for equality is enough.
    if (m_commands.size() == kCommandLogLength) {
        m_commands.pop_front();
    }
    m_commands.push_back(std::move(command));
}

std::vector<control::Command> ServiceSettings::takeCommands() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<control::Command> commands(std::make_move_iterator(m_commands.begin()),
                                           std::make_move_iterator(m_commands.end()));
    // The elements were moved from, so they must go before the lock is released.
    m_commands.clear();
    return commands;
}

}  // namespace voicesdk
