// The response factory: makes the right response object for the command id an answer arrives under.
// Its creators are registered during static initialisation (YVRespondRegistrars.cpp) and the map does
// not change afterwards, so create() may run on several SDK threads at once without a lock.
#pragma once

#include <cstdint>
#include <map>

namespace YVSDK {

struct YaYaRespondBase;

// Allocates and constructs one response; null when the allocation fails.
using RespondCreator = YaYaRespondBase* (*)();

class YVRespondFactory {
public:
    // The process-wide factory, made on first use (during static initialisation) and never destroyed.
    static YVRespondFactory* getInstance();

    // Keeps the first creator registered for an id; later ones are ignored.
    void registerCreator(int32_t cmdId, RespondCreator creator);
    // A new response with count 1, or null when the id has no creator or the allocation fails.
    YaYaRespondBase* create(int32_t cmdId) const;

private:
    YVRespondFactory() = default;
    std::map<int32_t, RespondCreator> m_creators;
};

// Registers a creator when constructed; one static instance per response type.
struct YVRespondRegistrar {
    YVRespondRegistrar(int32_t cmdId, RespondCreator creator);
};

// Defined beside the registrars; referenced by the factory so that a static link keeps them.
void linkRespondRegistrars();

}  // namespace YVSDK
