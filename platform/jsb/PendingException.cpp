// Default and installed reporters of pending script exceptions (see PendingException.h).
#include "platform/jsb/PendingException.h"

#include <js/ErrorReport.h>
#include <js/Exception.h>
#include <jsapi.h>

#include <string>
#include <utility>

#include "platform/engine/Log.h"

namespace jsb {

namespace {

std::function<void(JSContext*)>& installedReporter() {
    static std::function<void(JSContext*)> reporter;
    return reporter;
}

}  // namespace

void setPendingExceptionReporter(std::function<void(JSContext*)> reporter) {
    installedReporter() = std::move(reporter);
}

void logAndClearPendingException(JSContext* cx) {
    if (!JS_IsExceptionPending(cx)) {
        return;
    }
    JS::ExceptionStack stack(cx);
    if (!JS::StealPendingExceptionStack(cx, &stack)) {
        JS_ClearPendingException(cx);
        cocos2d::logText("jsb: an exception was pending but could not be read");
        return;
    }
    JS::ErrorReportBuilder builder(cx);
    if (!builder.init(cx, stack, JS::ErrorReportBuilder::WithSideEffects)) {
        JS_ClearPendingException(cx);
        cocos2d::logText("jsb: an exception was pending but could not be turned into a report");
        return;
    }
    const JSErrorReport* report = builder.report();
    std::string text;
    if (report && report->filename) {
        text = std::string(report->filename) + ":" + std::to_string(report->lineno) + ": ";
    }
    const char* message = builder.toStringResult().c_str();
    text += message ? message : "(no message)";
    // Script text goes out unformatted: it may hold '%'.
    cocos2d::logText(text);
}

void reportPendingException(JSContext* cx) {
    if (!JS_IsExceptionPending(cx)) {
        return;
    }
    // Copied so that a reporter that replaces itself does not destroy the function it runs in.
    std::function<void(JSContext*)> reporter = installedReporter();
    if (reporter) {
        reporter(cx);
    }
    // Whatever the reporter did, nothing stays pending behind a native boundary.
    logAndClearPendingException(cx);
}

}  // namespace jsb
