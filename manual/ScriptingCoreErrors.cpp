// Error forwarding: each report (an error that reached a top-level entry, or a warning) becomes one line in
// the log buffer and one notice that calls the scripts' "__load_script_failed_callback" later, from the
// scheduler's main-thread queue, so that the callback never runs inside the failing call.
#include <js/ErrorReport.h>
#include <js/Exception.h>
#include <js/Warnings.h>
#include <jsapi.h>

#include "manual/ScriptContext.h"
#include "manual/ScriptGlobal.h"
#include "manual/ScriptingCore.h"
#include "manual/ScriptingCoreInternal.h"
#include "platform/engine/Director.h"
#include "platform/jsb/Conversions.h"

void ScriptingCore::reportPendingException(JSContext* cx) {
    if (!JS_IsExceptionPending(cx)) {
        return;
    }
    JS::ExceptionStack stack(cx);
    if (!JS::StealPendingExceptionStack(cx, &stack)) {
        JS_ClearPendingException(cx);
        return;
    }
    JS::ErrorReportBuilder builder(cx);
    if (!builder.init(cx, stack, JS::ErrorReportBuilder::WithSideEffects)) {
        JS_ClearPendingException(cx);
        return;
    }
    // "TypeError: x is not a function", as the error's own toString gives it.
    const char* message = builder.toStringResult().c_str();
    if (message == nullptr && builder.report() != nullptr) {
        message = builder.report()->message().c_str();
    }
    scriptErrorReporter(cx, message, builder.report());
}

void ScriptingCore::scriptErrorReporter(JSContext*, const char* message, const JSErrorReport* report) {
    // Flags are not examined: warnings are forwarded like errors.
    const char* file =
        report != nullptr && report->filename != nullptr ? report->filename : "<no filename=\"filename\">";
    const unsigned line = report != nullptr ? report->lineno : 0;
    _log.format("%s:%u:%s\n", file, line, message != nullptr ? message : "");

    const uint64_t generation = _contextGeneration;
    std::string text = _log.text();
    cocos2d::Director::getInstance()->getScheduler()->performFunctionInCocosThread(
        [generation, text = std::move(text)]() {
            ScriptingCore* host = currentScriptHost();
            if (host == nullptr || host->_contextGeneration != generation || !host->_global) {
                return;  // queued for a context that has been torn down since
            }
            JSContext* cx = host->_context->get();
            JSAutoRealm realm(cx, host->_global->get());
            {
                JS::RootedObject global(cx, host->_global->get());
                JS::RootedValue callback(cx);
                if (!JS_GetProperty(cx, global, "__load_script_failed_callback", &callback)) {
                    JS_ClearPendingException(cx);
                    return;
                }
                if (callback.isUndefined()) {
                    return;
                }
                JS::RootedValue argument(cx, jsb::std_string_to_jsval(cx, text));
                JS::RootedValue ignored(cx);
                // A callback that fails (or warns) itself is not reported again: that would queue a new
                // notice for every notice, one per frame forever.
                JS::AutoSuppressWarningReporter noWarnings(cx);
                if (!JS_CallFunctionValue(cx, global, callback, JS::HandleValueArray(argument), &ignored)) {
                    JS_ClearPendingException(cx);
                }
            }
            runPendingScriptJobs(cx);
        });
}
