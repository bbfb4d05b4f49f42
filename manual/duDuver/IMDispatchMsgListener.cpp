// The voice bridge's script listener (see IMDispatchMsgListener.h).
#include "manual/duDuver/IMDispatchMsgListener.h"

#include <jsapi.h>

#include "platform/jsb/Conversions.h"
#include "platform/jsb/JSFunctionWrapper.h"
#include "platform/jsb/RuntimeTeardown.h"

namespace {

// Roots value in root, in the runtime of cx.
template <class T>
void store(JS::PersistentRooted<T>& root, JSContext* cx, const T& value) {
    // init() may be called only on an empty root and set() only on an initialized one. After
    // releaseRuntime the roots are empty again, so the next store registers them with the new
    // runtime.
    if (!root.initialized()) {
        root.init(cx, value);
    } else {
        root.set(value);
    }
}

}  // namespace

IMDispatchMsgListener* IMDispatchMsgListener::getInstance() {
    // Held by pointer, so no destructor runs at process exit.
    static IMDispatchMsgListener* listener = new IMDispatchMsgListener();
    return listener;
}

IMDispatchMsgListener::IMDispatchMsgListener() {
    // The listener is never destroyed, so the teardown listener stays registered for every runtime.
    jsb::addRuntimeTeardownListener([this] { releaseRuntime(); });
}

IMDispatchMsgListener::~IMDispatchMsgListener() { releaseRuntime(); }

// Must run while the runtime still exists, because each root unlinks itself from it. A second call
// finds nothing left and changes nothing.
void IMDispatchMsgListener::releaseRuntime() {
    call_.reset();
    callback_.reset();
    target_.reset();
    nodeObject_.reset();
    context_ = nullptr;
}

void IMDispatchMsgListener::setListener(JSContext* cx, JS::HandleValue callback, JS::HandleValue target,
                                        JS::HandleObject nodeObject) {
    store(callback_, cx, callback.get());
    store(target_, cx, target.get());
    setNodeObject(cx, nodeObject);
    // Comes last because it reads the callback and target stored above.
    rebind(cx);
}

void IMDispatchMsgListener::setCallbackFunction(JSContext* cx, JS::HandleValue callback) {
    store(callback_, cx, callback.get());
    context_ = cx;
    rebind(cx);
}

void IMDispatchMsgListener::setCallbackTarget(JSContext* cx, JS::HandleValue target) {
    store(target_, cx, target.get());
    context_ = cx;
    // With no callback stored yet this makes no wrapper; the target waits for setCallbackFunction.
    rebind(cx);
}

// Needs no rebind: the node object only selects the realm in onMessage and is not part of the
// wrapper.
void IMDispatchMsgListener::setNodeObject(JSContext* cx, JS::HandleObject nodeObject) {
    context_ = cx;
    store(nodeObject_, cx, nodeObject.get());
}

void IMDispatchMsgListener::rebind(JSContext* cx) {
    // Dropped before the check, so that storing null or undefined also silences the previous
    // callback.
    call_.reset();
    if (!callback_.initialized() || callback_.get().isNullOrUndefined()) {
        return;
    }
    JS::RootedObject self(cx);
    if (target_.initialized() && target_.get().isObject()) {
        self = &target_.get().toObject();
    }
    call_ = std::make_shared<JSFunctionWrapper>(cx, self, callback_);
}

void IMDispatchMsgListener::onMessage(IMDispatchMsgNode* /*node*/, const std::string& text) {
    // Held on the stack: the callback may call setListener, which replaces the wrapper.
    std::shared_ptr<JSFunctionWrapper> call = call_;
    // A wrapper exists only while callback_ is initialized, so testing it first makes the get()
    // valid. A callback such as 5 gets past rebind and is stopped by the object test.
    if (!call || !call->isValid() || !callback_.get().isObject()) {
        return;
    }
    JSContext* cx = call->getContext();
    JS::RootedObject callee(cx, &callback_.get().toObject());
    // The node object's realm is preferred, and the callback's own serves when none is stored. It
    // is entered before the argument is created, since new strings are allocated in the current
    // realm's zone.
    JSObject* realmOf = nodeObject_.initialized() && nodeObject_.get() ? nodeObject_.get() : callee.get();
    JSAutoRealm realm(cx, realmOf);
    JS::RootedValue argument(cx, jsb::std_string_to_jsval_lossy(cx, text));
    JS::RootedValue result(cx);
    (void)call->invoke(JS::HandleValueArray(argument), &result);
}
