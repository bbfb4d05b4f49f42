// Creation and destruction of the script context with the host's settings.
#include "manual/ScriptContext.h"

#include <js/Context.h>
#include <js/GCAPI.h>
#include <js/Initialization.h>
#include <js/Stack.h>
#include <jsapi.h>
#include <jsfriendapi.h>

namespace {
// The largest 32-bit value, one byte short of 4 GiB.
constexpr uint32_t kMaxHeapBytes = 0xFFFFFFFFu;
// 16 << 20 is 16,777,216 bytes, or 16 MiB.
constexpr uint32_t kMaxNurseryBytes = 16u << 20;
constexpr size_t kNativeStackQuota = 500000;
}  // namespace

std::unique_ptr<ScriptContext> ScriptContext::create(JS::WarningReporter warningReporter) {
    JSContext* cx = JS_NewContext(kMaxHeapBytes);
    if (cx == nullptr) {
        return nullptr;
    }
    // Owned from here on, so the early return below destroys the context through the destructor
    // instead of leaking it.
    std::unique_ptr<ScriptContext> context(new ScriptContext(cx));
    JS_SetGCParameter(cx, JSGC_MAX_NURSERY_BYTES, kMaxNurseryBytes);
    JS_SetGCParameter(cx, JSGC_PER_ZONE_GC_ENABLED, 1);
    JS_SetNativeStackQuota(cx, kNativeStackQuota);
    JS_SetGlobalJitCompilerOption(cx, JSJITCOMPILER_ION_ENABLE, 1);
    JS_SetGlobalJitCompilerOption(cx, JSJITCOMPILER_BASELINE_ENABLE, 1);
    // The job queue must exist before the self-hosted code is initialised.
    if (!js::UseInternalJobQueues(cx) || !JS::InitSelfHostedCode(cx)) {
        return nullptr;
    }
    JS::SetWarningReporter(cx, warningReporter);
    return context;
}

ScriptContext::~ScriptContext() { JS_DestroyContext(_cx); }

// Jobs that a running job queues are run in the same call, so a chain of promise reactions
// finishes here rather than one link per call.
void runPendingScriptJobs(JSContext* cx) { js::RunJobs(cx); }
