// A mutex-guarded string: transfers read it when they start, possibly on a worker thread of the downloader.
#include "platform/os/TlsSettings.h"

#include <mutex>
#include <utility>

namespace hostos {

namespace {

std::mutex& settingsMutex() {
    static std::mutex mutex;
    return mutex;
}

std::string& caFile() {
    static std::string path;
    return path;
}

}  // namespace

void setTlsCaFile(std::string path) {
    std::lock_guard<std::mutex> lock(settingsMutex());
    caFile() = std::move(path);
}

std::string tlsCaFile() {
    std::lock_guard<std::mutex> lock(settingsMutex());
    return caFile();
}

}  // namespace hostos
