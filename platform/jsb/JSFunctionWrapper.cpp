// Stored script callbacks (see JSFunctionWrapper.h). Each wrapper is a runtime-teardown listener of its
// own: the teardown resets its roots, which is also what marks it invalid.
#include "platform/jsb/JSFunctionWrapper.h"

#include <jsapi.h>

#include "platform/jsb/PendingException.h"
#include "platform/jsb/RuntimeTeardown.h"

JSFunctionWrapper::JSFunctionWrapper(JSContext* cx, JS::HandleObject thisObj, JS::HandleValue function)
    : cx_(cx), this_(cx, thisObj), function_(cx, function) {
    teardownListener_ = jsb::addRuntimeTeardownListener([this] { release(); });
}

JSFunctionWrapper::~JSFunctionWrapper() {
    jsb::removeRuntimeTeardownListener(teardownListener_);
    release();
}

void JSFunctionWrapper::release() {
    this_.reset();
    function_.reset();
}

bool JSFunctionWrapper::invoke(const JS::HandleValueArray& args, JS::MutableHandleValue rval) {
    if (!isValid() || !function_.get().isObject() || !JS::IsCallable(&function_.get().toObject())) {
        return false;
    }
    // Copied to the stack: the callback may replace (and so destroy) this wrapper while it runs.
    JSContext* cx = cx_;
    JS::RootedValue function(cx, function_.get());
    JS::RootedObject self(cx, this_.get());
    JS::RootedObject callee(cx, &function.toObject());
    JSAutoRealm realm(cx, callee);
    if (!JS_CallFunctionValue(cx, self, function, args, rval)) {
        jsb::reportPendingException(cx);
        return false;
    }
    return true;
}

bool JSFunctionWrapper::invokeAnyValue(const ArgumentMaker& makeArgument) {
    if (!isValid()) return false;
    JSContext* cx = cx_;
    JS::RootedValue function(cx, function_.get());
    JS::RootedObject self(cx, this_.get());
    JS::RootedObject realmObject(cx);
    if (function.isObject()) {
        realmObject = &function.toObject();
    } else if (self) {
        realmObject = self;
    } else {
        realmObject = JS::CurrentGlobalOrNull(cx);
    }
    if (!realmObject) return false;
    JSAutoRealm realm(cx, realmObject);
    // From here on this wrapper may be destroyed (by makeArgument or the call): only the copies are used.
    JS::RootedValueArray<1> args(cx);
    makeArgument(cx, args[0]);
    JS::RootedValue rval(cx);
    if (!JS_CallFunctionValue(cx, self, function, args, &rval)) {
        jsb::reportPendingException(cx);
        return false;
    }
    return true;
}
