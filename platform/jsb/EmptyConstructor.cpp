// See EmptyConstructor.h.
#include "platform/jsb/EmptyConstructor.h"

#include <jsapi.h>

// Fails every call by throwing: the error is left pending, and false tells the engine to propagate
// it.
bool empty_constructor(JSContext* cx, unsigned, JS::Value*) {
    JS_ReportErrorASCII(cx,
                        "Constructor for the requested class is not available, please refer to the API "
                        "reference.");
    return false;
}
