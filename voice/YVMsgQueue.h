// The voice answers' way from the SDK's threads to the main thread: onSDKMessage decodes each answer on
// the thread that delivers it and queues it on g_yvMsgQueue; the facade takes one per frame.
#pragma once

#include <cstdint>

#include "voice/CYVSyncQueue.h"
#include "voice/YVParser.h"

namespace YVSDK {

struct YaYaRespondBase;

// One queued answer. The element owns the response: whoever takes it from the queue releases it.
struct YVMsgData {
    int32_t cmdId = 0;
    YaYaRespondBase* respond = nullptr;
};

// Answers left in the queue at process exit are released with it.
template <>
struct CYVQueueDisposer<YVMsgData> {
    static void dispose(YVMsgData& message);
};

// The SDK callback given to YVIM_Init: makes and decodes the response for the id, then queues it; an id
// without a response type is reported and dropped. Runs on any thread, also on several at once; the
// parser must stay readable until it returns. The first and last arguments are not used.
void onSDKMessage(void* context, uint32_t cmdId, ParserHandle parser, uint32_t reserved);

}  // namespace YVSDK

// Made during static initialisation, destroyed at process exit.
extern YVSDK::CYVSyncQueue<YVSDK::YVMsgData> g_yvMsgQueue;
