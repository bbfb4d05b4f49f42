// The command library's entry points. One service runs at a time; the pointer to it is swapped under a
// lock, and the service is stopped outside that lock, so that a callback still running may send commands
// (which are then refused) while YVIM_Release waits for it.
#include "platform/voicesdk/CommandLibrary.h"

#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>

#include "platform/voicesdk/Parser.h"
#include "platform/voicesdk/ServiceSettings.h"
#include "platform/voicesdk/YVIM.h"

namespace voicesdk {
namespace {

std::mutex g_serviceMutex;
// Never destroyed: a release forgotten at exit must not leave the service's thread on a dead object.
std::shared_ptr<VoiceService>& g_service = *new std::shared_ptr<VoiceService>;

bool makeDataDirectory(const char* path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    return std::filesystem::is_directory(path, error);
}

}  // namespace

std::shared_ptr<VoiceService> currentService() {
    std::lock_guard<std::mutex> lock(g_serviceMutex);
    return g_service;
}

}  // namespace voicesdk

using voicesdk::ServiceSettings;

extern "C" {

int YVIM_Init(YVIM_Callback callback, void* context, uint32_t, const char* dataPath, uint8_t, uint8_t) {
    std::lock_guard<std::mutex> lock(voicesdk::g_serviceMutex);
    if (voicesdk::g_service) {
        return YVIM_ERR_ALREADY_INIT;
    }
    if (callback == nullptr || dataPath == nullptr || *dataPath == '\0') {
        return YVIM_ERR_BAD_ARGUMENT;
    }
    int failure = ServiceSettings::instance().takeInitFailure();
    if (failure != YVIM_OK) {
        return failure;
    }
    if (!voicesdk::makeDataDirectory(dataPath)) {
        return YVIM_ERR_DIRECTORY;
    }
    std::shared_ptr<voicesdk::VoiceService> service;
    try {
        service = std::make_shared<voicesdk::VoiceService>(callback, context, dataPath);
    } catch (const std::exception&) {
        return YVIM_ERR_FAILED;
    }
    int result = service->start();
    if (result == YVIM_OK) {
        voicesdk::g_service = std::move(service);
    }
    return result;
}

int YVIM_SendCmd(uint32_t moduleType, uint32_t cmdId, YV_PARSER parser) {
    if (parser == nullptr) {
        return YVIM_ERR_BAD_ARGUMENT;
    }
    std::shared_ptr<voicesdk::VoiceService> service = voicesdk::currentService();
    int result = YVIM_OK;
    if (!service) {
        result = YVIM_ERR_NOT_INIT;
    } else if (!voicesdk::isKnownCommand(moduleType, cmdId)) {
        result = YVIM_ERR_UNKNOWN_COMMAND;
    } else {
        result = ServiceSettings::instance().takeRefusal(cmdId);
    }
    if (result != YVIM_OK) {
        voicesdk::destroyParser(parser);
        return result;
    }
    voicesdk::control::Command sent{moduleType, cmdId, parser->fields};
    if (!service->enqueue(cmdId, parser)) {
        return YVIM_ERR_NOT_INIT;
    }
    ServiceSettings::instance().recordCommand(std::move(sent));
    return YVIM_OK;
}

int YVIM_Release(void) {
    std::shared_ptr<voicesdk::VoiceService> service;
    {
        std::lock_guard<std::mutex> lock(voicesdk::g_serviceMutex);
        service = std::move(voicesdk::g_service);
        voicesdk::g_service.reset();
    }
    if (!service) {
        return YVIM_ERR_NOT_INIT;
    }
    service->stop();
    return YVIM_OK;
}

}  // extern "C"
