// The response factory's map of creators.
#include "voice/YVRespondFactory.h"

namespace YVSDK {

YVRespondFactory* YVRespondFactory::getInstance() {
    // Never destroyed: answers may still be decoded on SDK threads during static teardown.
    static YVRespondFactory* const instance = new YVRespondFactory();
    return instance;
}

void YVRespondFactory::registerCreator(int32_t cmdId, RespondCreator creator) {
    m_creators.emplace(cmdId, creator);
}

YaYaRespondBase* YVRespondFactory::create(int32_t cmdId) const {
    // Nothing in this file would otherwise pull the registrars' object out of the static library.
    linkRespondRegistrars();
    const auto it = m_creators.find(cmdId);
    if (it == m_creators.end()) {
        return nullptr;
    }
    return it->second();
}

YVRespondRegistrar::YVRespondRegistrar(int32_t cmdId, RespondCreator creator) {
    YVRespondFactory::getInstance()->registerCreator(cmdId, creator);
}

}  // namespace YVSDK
