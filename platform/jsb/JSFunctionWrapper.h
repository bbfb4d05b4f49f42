// A script callback stored by native code: the context, the `this` object and the function. Held by
// std::shared_ptr by its users (a stored callback may be replaced while it runs: hold a copy while
// invoking). When the runtime is torn down (jsb::dropAllLinks) the wrapper lets go of its roots and never
// calls anything again, so no callback of a destroyed runtime is ever called.
#pragma once

#include <js/RootingAPI.h>
#include <js/TypeDecls.h>
#include <js/Value.h>
#include <js/ValueArray.h>

#include <functional>

#include "platform/jsb/MustCheck.h"

class JSFunctionWrapper {
  public:
    // thisObj may be null (the function then runs with this = null).
    JSFunctionWrapper(JSContext* cx, JS::HandleObject thisObj, JS::HandleValue function);
    ~JSFunctionWrapper();
    JSFunctionWrapper(const JSFunctionWrapper&) = delete;
    JSFunctionWrapper& operator=(const JSFunctionWrapper&) = delete;

    // Calls the function in its own realm. Returns false, calling nothing, once the runtime is torn down
    // or when the stored value is not a function. A call that throws is reported through
    // jsb::reportPendingException and returns false; no exception is left pending either way.
    JSB_MUST_CHECK bool invoke(const JS::HandleValueArray& args, JS::MutableHandleValue rval);

    // Makes the call's one argument, then calls, for callbacks that scripts may have given as any value
    // and that native code runs outside any script call. The realm is the function's, else that of the
    // `this` object (else the current global); makeArgument runs in it just before the call. A stored value
    // that is not a function is called all the same, so that the script engine raises its own TypeError,
    // which is reported as a throwing call is. Returns false, making and calling nothing, once the runtime
    // is torn down (or when there is no realm to enter); no exception is left pending either way.
    using ArgumentMaker = std::function<void(JSContext* cx, JS::MutableHandleValue argument)>;
    JSB_MUST_CHECK bool invokeAnyValue(const ArgumentMaker& makeArgument);

    // True until the runtime is torn down.
    bool isValid() const { return function_.initialized(); }
    JSContext* getContext() const { return cx_; }

  private:
    void release();

    JSContext* cx_;
    JS::PersistentRooted<JSObject*> this_;
    JS::PersistentRooted<JS::Value> function_;
    int teardownListener_ = 0;
};
