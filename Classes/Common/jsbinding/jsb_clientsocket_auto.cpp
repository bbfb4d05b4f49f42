// The script class "CClientSocket": fourteen instance methods and the static "update" and
// "setPauseState" over the native CClientSocket. An object made by `new` is rooted until the runtime is
// torn down and owns its socket, which is never freed; at teardown the runtime's sockets are closed and
// the class-wide callbacks cleared, so nothing of a destroyed runtime is ever called or polled again.
//
// Easy to get wrong: SendData hands the view's own bytes to the socket, which encodes them in place; that
// is safe only because nothing between the lookup of the bytes and the send can run script or collect.
#include "Classes/Common/jsbinding/jsb_clientsocket_auto.h"

#include <js/Conversions.h>
#include <jsapi.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Common/net/ClientSocket.h"
#include "platform/jsb/ArrayBuffers.h"
#include "platform/jsb/BindingErrors.h"
#include "platform/jsb/ClassBinding.h"
#include "platform/jsb/Conversions.h"
#include "platform/jsb/JSFunctionWrapper.h"
#include "platform/jsb/ObjectLinks.h"
#include "platform/jsb/RuntimeTeardown.h"

namespace {

class ClientSocketClass : public jsb::ClassBinding<ClientSocketClass, CClientSocket> {
  public:
    static constexpr const char* kClassName = "CClientSocket";
};

// The sockets that scripts of the current runtime made.
std::vector<CClientSocket*>& runtimeSockets() {
    static auto* sockets = new std::vector<CClientSocket*>;
    return *sockets;
}

void forgetRuntime() {
    CClientSocket::setCallback({}, {}, {});
    for (CClientSocket* socket : runtimeSockets()) {
        socket->CloseSocket();
    }
    runtimeSockets().clear();
}

// The socket behind `this` once the native-object and argument-count checks passed; null, with the
// error reported, otherwise.
CClientSocket* checkedSocket(JSContext* cx, const JS::CallArgs& args, const char* function, unsigned nargs) {
    CClientSocket* socket = ClientSocketClass::nativeOf(args);
    if (socket == nullptr) {
        JSB_REPORT_INVALID_NATIVE_OBJECT(cx, function);
        return nullptr;
    }
    if (args.length() != nargs) {
        jsb::reportWrongArgumentCount(cx, function, args.length(), nargs);
        return nullptr;
    }
    return socket;
}

// A stored script function with `this`, or null when the value is not a function (which clears the slot).
std::shared_ptr<JSFunctionWrapper> wrapFunction(JSContext* cx, JS::HandleObject thisObj, JS::HandleValue value) {
    if (!value.isObject() || !JS_ObjectIsFunction(&value.toObject())) {
        return nullptr;
    }
    return std::make_shared<JSFunctionWrapper>(cx, thisObj, value);
}

// Calls a stored function with one argument; its result (or null when it failed) goes to result.
void invokeWith(JSFunctionWrapper& function, JS::HandleValue argument, JS::MutableHandleValue result) {
    JSContext* cx = function.getContext();
    JS::RootedValueArray<1> argv(cx);
    argv[0].set(argument);
    if (!function.invoke(argv, result)) {
        result.setNull();
    }
}

// The connect and close callbacks: one value, made by toValue, for the stored function.
template <class Arg>
std::function<void(Arg)> callbackWith(std::shared_ptr<JSFunctionWrapper> function, JS::Value (*toValue)(Arg)) {
    if (!function) return {};
    return [function, toValue](Arg value) {
        JSContext* cx = function->getContext();
        JS::RootedValue argument(cx, toValue(value)), result(cx);
        invokeWith(*function, argument, &result);
    };
}

CClientSocket::MessageCallback messageCallback(std::shared_ptr<JSFunctionWrapper> function) {
    if (!function) return {};
    return [function](ClientSocketData message) {
        JSContext* cx = function->getContext();
        JS::RootedValue argument(cx, JS::NullValue()), result(cx);
        // Callbacks run inside a script's call of update, so a realm is entered for the new buffer.
        if (function->isValid() && message.data != nullptr && message.length >= 0 &&
            JS::CurrentGlobalOrNull(cx) != nullptr) {
            // A fresh copy per message: the script may keep it; the socket's bytes are gone after the call.
            JSObject* buffer = jsb::newArrayBufferCopy(cx, message.data, static_cast<size_t>(message.length));
            if (buffer != nullptr) {
                argument.setObject(*buffer);
            } else {
                JS_ClearPendingException(cx);
            }
        }
        invokeWith(*function, argument, &result);
        return JS::ToBoolean(result);
    };
}

bool js_clientsocket_helper_CClientSocket_constructor(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    auto* socket = new CClientSocket();
    const bool made = ClientSocketClass::constructRooted(cx, args, socket);
    // A "_ctor" that threw leaves the object (and its socket) alive; a failed object freed the socket,
    // whose address is then only looked up, never used.
    if (jsb::objectForNative(socket) != nullptr) {
        runtimeSockets().push_back(socket);
    }
    return made;
}

bool js_clientsocket_helper_CClientSocket_SetMessageProcessor(JSContext* cx, unsigned argc, JS::Value* vp) {
    static const char* const kFunction = "js_clientsocket_helper_CClientSocket_SetMessageProcessor";
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (checkedSocket(cx, args, kFunction, 1) == nullptr) return false;
    // There is no script form of a message processor: the argument never converts.
    return JSB_REPORT_ARGUMENT_ERROR(cx, kFunction);
}

bool js_clientsocket_helper_CClientSocket_SendData(JSContext* cx, unsigned argc, JS::Value* vp) {
    static const char* const kFunction = "js_clientsocket_helper_CClientSocket_SendData";
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    CClientSocket* socket = checkedSocket(cx, args, kFunction, 1);
    if (socket == nullptr) return false;
    uint8_t* data = nullptr;
    size_t length = 0;
    if (!jsb::getArrayBufferViewData(cx, args[0], &data, &length)) return false;
    // SendData checks the message against the view's length before it touches a byte; a failed or
    // refused send is not a script error.
    (void)socket->SendData(data, length);
    args.rval().setUndefined();
    return true;
}

// The methods without arguments that answer with a number read from the socket.
template <const char* kFunction, double (*kRead)(const CClientSocket&)>
bool numberMethod(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    const CClientSocket* socket = checkedSocket(cx, args, kFunction, 0);
    if (socket == nullptr) return false;
    args.rval().setNumber(kRead(*socket));
    return true;
}

constexpr char kGetPing[] = "js_clientsocket_helper_CClientSocket_GetPing";
constexpr char kGetSocketState[] = "js_clientsocket_helper_CClientSocket_GetSocketState";
constexpr char kGetConnectTimeOut[] = "js_clientsocket_helper_CClientSocket_GetConnectTimeOut";
constexpr char kGetSocket[] = "js_clientsocket_helper_CClientSocket_GetSocket";

double pingOf(const CClientSocket& socket) { return socket.GetPing(); }
double stateOf(const CClientSocket& socket) { return socket.GetSocketState(); }
double connectTimeOutOf(const CClientSocket& socket) { return socket.GetConnectTimeOut(); }
// No socket reads as 4294967295, the unsigned form of the invalid handle.
double handleOf(const CClientSocket& socket) { return static_cast<uint32_t>(socket.GetSocket()); }

bool js_clientsocket_helper_CClientSocket_ConnectToUrl(JSContext* cx, unsigned argc, JS::Value* vp) {
    static const char* const kFunction = "js_clientsocket_helper_CClientSocket_ConnectToUrl";
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    CClientSocket* socket = checkedSocket(cx, args, kFunction, 2);
    if (socket == nullptr) return false;
    std::string host;
    if (!jsb::jsval_to_std_string(cx, args[0], &host)) return JSB_REPORT_ARGUMENT_ERROR(cx, kFunction);
    // A port that does not convert is port 0, as scripts have always had it; only a conversion that
    // threw (a valueOf that throws) stops the call.
    uint16_t port = 0;
    if (!jsb::jsval_to_uint16(cx, args[1], &port)) {
        if (JS_IsExceptionPending(cx)) return false;
        port = 0;
    }
    args.rval().setBoolean(socket->ConnectToUrl(host, port));
    return true;
}

bool js_clientsocket_helper_CClientSocket_SetNeedUpdate(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    CClientSocket* socket = checkedSocket(cx, args, "js_clientsocket_helper_CClientSocket_SetNeedUpdate", 1);
    if (socket == nullptr) return false;
    socket->SetNeedUpdate(JS::ToBoolean(args[0]));
    args.rval().setUndefined();
    return true;
}

bool js_clientsocket_helper_CClientSocket_CreateSocket(JSContext* cx, unsigned argc, JS::Value* vp) {
    static const char* const kFunction = "js_clientsocket_helper_CClientSocket_CreateSocket";
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    CClientSocket* socket = checkedSocket(cx, args, kFunction, 1);
    if (socket == nullptr) return false;
    int32_t family = 0;
    if (!jsb::jsval_to_int32(cx, args[0], &family)) return JSB_REPORT_ARGUMENT_ERROR(cx, kFunction);
    args.rval().setBoolean(socket->CreateSocket(family));
    return true;
}

bool js_clientsocket_helper_CClientSocket_GetMessageProcessor(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (checkedSocket(cx, args, "js_clientsocket_helper_CClientSocket_GetMessageProcessor", 0) == nullptr) {
        return false;
    }
    args.rval().setUndefined();
    return true;
}

bool js_clientsocket_helper_CClientSocket_setCallback(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (checkedSocket(cx, args, "js_clientsocket_helper_CClientSocket_setCallback", 3) == nullptr) return false;
    JS::RootedObject self(cx, &args.thisv().toObject());
    CClientSocket::setCallback(callbackWith<bool>(wrapFunction(cx, self, args[0]), JS::BooleanValue),
                               callbackWith<int32_t>(wrapFunction(cx, self, args[1]), JS::Int32Value),
                               messageCallback(wrapFunction(cx, self, args[2])));
    args.rval().setUndefined();
    return true;
}

bool js_clientsocket_helper_CClientSocket_ConnectToServer(JSContext* cx, unsigned argc, JS::Value* vp) {
    static const char* const kFunction = "js_clientsocket_helper_CClientSocket_ConnectToServer";
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    CClientSocket* socket = checkedSocket(cx, args, kFunction, 2);
    if (socket == nullptr) return false;
    int64_t host = 0;
    uint16_t port = 0;
    if (!jsb::jsval_to_int64(cx, args[0], &host) || !jsb::jsval_to_uint16(cx, args[1], &port)) {
        return JSB_REPORT_ARGUMENT_ERROR(cx, kFunction);
    }
    args.rval().setBoolean(socket->ConnectToServer(static_cast<uint32_t>(host), port));
    return true;
}

bool js_clientsocket_helper_CClientSocket_SetConnectTimeOut(JSContext* cx, unsigned argc, JS::Value* vp) {
    static const char* const kFunction = "js_clientsocket_helper_CClientSocket_SetConnectTimeOut";
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    CClientSocket* socket = checkedSocket(cx, args, kFunction, 1);
    if (socket == nullptr) return false;
    int32_t milliseconds = 0;
    if (!jsb::jsval_to_int32(cx, args[0], &milliseconds)) return JSB_REPORT_ARGUMENT_ERROR(cx, kFunction);
    socket->SetConnectTimeOut(milliseconds);
    args.rval().setUndefined();
    return true;
}

bool js_clientsocket_helper_CClientSocket_CloseSocket(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    CClientSocket* socket = checkedSocket(cx, args, "js_clientsocket_helper_CClientSocket_CloseSocket", 0);
    if (socket == nullptr) return false;
    socket->CloseSocket();
    args.rval().setUndefined();
    return true;
}

bool js_clientsocket_helper_CClientSocket_setPauseState(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 1) return jsb::reportWrongArgumentCount(cx, "js_clientsocket_helper_CClientSocket_setPauseState");
    CClientSocket::setPauseState(JS::ToBoolean(args[0]));
    args.rval().setUndefined();
    return true;
}

bool js_clientsocket_helper_CClientSocket_update(JSContext* cx, unsigned argc, JS::Value* vp) {
    static const char* const kFunction = "js_clientsocket_helper_CClientSocket_update";
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 1) return jsb::reportWrongArgumentCount(cx, kFunction);
    double seconds = 0;
    if (!jsb::jsval_to_number(cx, args[0], &seconds)) return JSB_REPORT_ARGUMENT_ERROR(cx, kFunction);
    // The callbacks run in here; each reports its own exception, so none is pending afterwards.
    CClientSocket::update(static_cast<float>(seconds));
    args.rval().setUndefined();
    return true;
}

}  // namespace

bool js_register_clientsocket_helper_CClientSocket(JSContext* cx, JS::HandleObject obj) {
    constexpr unsigned kFlags = JSPROP_ENUMERATE | JSPROP_PERMANENT;
    static const JSFunctionSpec methods[] = {
        JS_FN("SetMessageProcessor", js_clientsocket_helper_CClientSocket_SetMessageProcessor, 1, kFlags),
        JS_FN("SendData", js_clientsocket_helper_CClientSocket_SendData, 1, kFlags),
        JS_FN("GetPing", (numberMethod<kGetPing, pingOf>), 0, kFlags),
        JS_FN("GetSocketState", (numberMethod<kGetSocketState, stateOf>), 0, kFlags),
        JS_FN("GetConnectTimeOut", (numberMethod<kGetConnectTimeOut, connectTimeOutOf>), 0, kFlags),
        JS_FN("ConnectToUrl", js_clientsocket_helper_CClientSocket_ConnectToUrl, 2, kFlags),
        JS_FN("SetNeedUpdate", js_clientsocket_helper_CClientSocket_SetNeedUpdate, 1, kFlags),
        JS_FN("CreateSocket", js_clientsocket_helper_CClientSocket_CreateSocket, 1, kFlags),
        JS_FN("GetMessageProcessor", js_clientsocket_helper_CClientSocket_GetMessageProcessor, 0, kFlags),
        JS_FN("setCallback", js_clientsocket_helper_CClientSocket_setCallback, 3, kFlags),
        JS_FN("GetSocket", (numberMethod<kGetSocket, handleOf>), 0, kFlags),
        JS_FN("ConnectToServer", js_clientsocket_helper_CClientSocket_ConnectToServer, 2, kFlags),
        JS_FN("SetConnectTimeOut", js_clientsocket_helper_CClientSocket_SetConnectTimeOut, 1, kFlags),
        JS_FN("close", js_clientsocket_helper_CClientSocket_CloseSocket, 0, kFlags),
        JS_FS_END,
    };
    static const JSFunctionSpec staticMethods[] = {
        JS_FN("setPauseState", js_clientsocket_helper_CClientSocket_setPauseState, 1, kFlags),
        JS_FN("update", js_clientsocket_helper_CClientSocket_update, 1, kFlags),
        JS_FS_END,
    };
    jsb::ClassSetup setup;
    setup.constructor = js_clientsocket_helper_CClientSocket_constructor;
    setup.constructorArgs = 0;
    setup.methods = methods;
    setup.staticMethods = staticMethods;
    return ClientSocketClass::init(cx, obj, nullptr, setup);
}

void register_all_clientsocket_helper(JSContext* cx, JS::HandleObject global) {
    // Listeners stay registered across runtimes: one for the whole process.
    static const int teardownListener = jsb::addRuntimeTeardownListener(forgetRuntime);
    (void)teardownListener;
    // A failure leaves its exception pending; the script host reports it after the hook.
    (void)js_register_clientsocket_helper_CClientSocket(cx, global);
}
