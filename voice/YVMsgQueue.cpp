// The SDK callback and the one queue of voice answers.
#include "voice/YVMsgQueue.h"

#include <cstdio>

#include "voice/YVRespondFactory.h"
#include "voice/YVResponds.h"

// Turns each SDK callback with a known id into a decoded response and queues it, with dispose
// releasing those never taken.
YVSDK::CYVSyncQueue<YVSDK::YVMsgData> g_yvMsgQueue;

namespace YVSDK {

void CYVQueueDisposer<YVMsgData>::dispose(YVMsgData& message) {
    if (message.respond != nullptr) {
        message.respond->release();
        message.respond = nullptr;
    }
}

void onSDKMessage(void* context, uint32_t cmdId, ParserHandle parser, uint32_t reserved) {
    (void)context;
    (void)reserved;
    const int32_t id = static_cast<int32_t>(cmdId);
    YaYaRespondBase* respond = YVRespondFactory::getInstance()->create(id);
    if (respond == nullptr) {
        std::printf("YVRespondFactory not find: 0x%x ", cmdId);
        return;
    }
    // Decoding comes before the push: the parser need not outlive this callback, and once queued
    // the response may be released by the consumer at any moment.
    respond->decode(parser);
    g_yvMsgQueue.push(YVMsgData{id, respond});
}

}  // namespace YVSDK
