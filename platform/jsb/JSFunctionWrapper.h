// A script callback stored by native code: the context, the `this` object and the function. Held by
// std::shared_ptr by its users (a stored callback may be replaced while it runs: hold a copy while
// invoking). When the runtime is torn down (jsb::dropAllLinks) the wrapper lets go of its roots and never
// calls anything again, so no callback of a destroyed runtime is ever called.
#pragma once

#include <js/RootingAPI.h>
#include <js/TypeDecls.h>
#include <js/Value.h>
#include <js/ValueArray.h>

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
