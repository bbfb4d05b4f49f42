// The binding error texts (see BindingErrors.h).
#include "platform/jsb/BindingErrors.h"

#include <js/ErrorReport.h>
#include <jsapi.h>

#include "platform/engine/Log.h"

namespace jsb {

namespace {

// Builds the error texts of the bindings and turns them into script exceptions. The reports that
// carry a source position go through reportBindingError, which logs first and then raises; the
// argument count reports call raise directly, with no log line and no look at a pending exception.
// The message travels as a %s argument, so a percent sign in it stays plain text.
void raise(JSContext* cx, const std::string& message) { JS_ReportErrorUTF8(cx, "%s", message.c_str()); }

}  // namespace

void reportBindingError(JSContext* cx, const char* file, int line, const char* function,
                        const std::string& message) {
    cocos2d::log("jsb: ERROR: File %s: Line: %d, Function: %s", file, line, function);
    cocos2d::logText(message);
    // A conversion that threw has left the more exact error pending; raising here would replace
    // it.
    if (!JS_IsExceptionPending(cx)) {
        raise(cx, message);
    }
}

bool reportInvalidNativeObject(JSContext* cx, const char* file, int line, const char* function) {
    reportBindingError(cx, file, line, function, std::string(function) + " : Invalid Native Object");
    return false;
}

bool reportArgumentError(JSContext* cx, const char* file, int line, const char* function) {
    reportBindingError(cx, file, line, function, std::string(function) + " : Error processing arguments");
    return false;
}

bool reportWrongArgumentCount(JSContext* cx, const char* function, unsigned given, unsigned expected) {
    raise(cx, std::string(function) + " : wrong number of arguments: " + std::to_string(given) +
                  ", was expecting " + std::to_string(expected));
    return false;
}

bool reportWrongArgumentCount(JSContext* cx, const char* function) {
    raise(cx, std::string(function) + " : wrong number of arguments");
    return false;
}

}  // namespace jsb
