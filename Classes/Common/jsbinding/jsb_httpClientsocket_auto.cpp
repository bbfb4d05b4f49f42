// The script class "CHttpClient": fifteen methods over one native CHttpClient per object. An object
// made by `new` is rooted until the runtime is torn down and owns its transfer object, which is never
// freed; at teardown the runtime's transfers are cancelled and their callbacks cleared, so no callback of a
// destroyed runtime runs and no transfer of it goes on.
//
// Callbacks run inside CClientSocket.update, called by a script; each reports its own exception and the
// transfer goes on.
#include "Classes/Common/jsbinding/jsb_httpClientsocket_auto.h"

#include <js/Conversions.h>
#include <jsapi.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Common/net/HttpClient.h"
#include "platform/jsb/BindingErrors.h"
#include "platform/jsb/ClassBinding.h"
#include "platform/jsb/Conversions.h"
#include "platform/jsb/JSFunctionWrapper.h"
#include "platform/jsb/ObjectLinks.h"
#include "platform/jsb/RuntimeTeardown.h"

namespace {

#define FUNCTION_NAME(method) "js_httpClientsocket_helper_CHttpClient_" #method

class HttpClientClass : public jsb::ClassBinding<HttpClientClass, CHttpClient> {
  public:
    static constexpr const char* kClassName = "CHttpClient";
};

// The transfers that scripts of the current runtime made.
std::vector<CHttpClient*>& runtimeClients() {
    static auto* clients = new std::vector<CHttpClient*>;
    return *clients;
}

void forgetRuntime() {
    for (CHttpClient* client : runtimeClients()) {
        client->setCallback({}, {}, {}, {});
        client->CancelDownload();
    }
    runtimeClients().clear();
}

// The transfer behind `this` once the native-object check passed; null, with the error reported, otherwise.
CHttpClient* nativeClient(JSContext* cx, const JS::CallArgs& args, const char* function) {
    CHttpClient* client = HttpClientClass::nativeOf(args);
    if (client == nullptr) JSB_REPORT_INVALID_NATIVE_OBJECT(cx, function);
    return client;
}

// The same, followed by the argument-count check.
CHttpClient* checkedClient(JSContext* cx, const JS::CallArgs& args, const char* function, unsigned nargs) {
    CHttpClient* client = nativeClient(cx, args, function);
    if (client != nullptr && args.length() != nargs) {
        jsb::reportWrongArgumentCount(cx, function, args.length(), nargs);
        return nullptr;
    }
    return client;
}

// A stored script function with `this`, or null when the value is not a function (which clears the slot).
std::shared_ptr<JSFunctionWrapper> wrapFunction(JSContext* cx, JS::HandleObject thisObj, JS::HandleValue value) {
    if (JS_TypeOfValue(cx, value) != JSTYPE_FUNCTION) return nullptr;
    return std::make_shared<JSFunctionWrapper>(cx, thisObj, value);
}

// Calls the stored function with the transfer's script object first, then the further arguments that
// fill fills in. The result is ignored; a failed call has reported its exception.
template <size_t N, class Fill>
void invokeFor(JSFunctionWrapper& function, CHttpClient* client, Fill fill) {
    if (!function.isValid()) return;
    JSContext* cx = function.getContext();
    JS::RootedValueArray<N> argv(cx);
    JS::RootedObject self(cx);
    // Callbacks run inside a script's call of update, so a realm is entered for an object that must be made.
    if (JS::CurrentGlobalOrNull(cx) != nullptr && HttpClientClass::wrap(cx, client, &self)) {
        argv[0].setObject(*self);
    } else {
        JS_ClearPendingException(cx);
    }
    fill(cx, argv);
    JS::RootedValue result(cx);
    (void)function.invoke(argv, &result);
}

CHttpClient::CompleteCallback completeCallback(std::shared_ptr<JSFunctionWrapper> function) {
    if (!function) return {};
    return [function](CHttpClient* client) {
        invokeFor<1>(*function, client, [](JSContext*, auto&) {});
    };
}

CHttpClient::ProgressCallback progressCallback(std::shared_ptr<JSFunctionWrapper> function) {
    if (!function) return {};
    return [function](CHttpClient* client, unsigned total, unsigned now, double speed) {
        invokeFor<4>(*function, client, [&](JSContext*, auto& argv) {
            argv[1].setNumber(static_cast<uint32_t>(total));
            argv[2].setNumber(static_cast<uint32_t>(now));
            argv[3].set(JS::NumberValue(speed));
        });
    };
}

CHttpClient::ErrorCallback errorCallback(std::shared_ptr<JSFunctionWrapper> function) {
    if (!function) return {};
    return [function](CHttpClient* client, const std::string& message) {
        invokeFor<2>(*function, client, [&](JSContext* cx, auto& argv) {
            argv[1].set(jsb::utf8ToJsValueOrNull(cx, message));
        });
    };
}

CHttpClient::SizeCallback sizeCallback(std::shared_ptr<JSFunctionWrapper> function) {
    if (!function) return {};
    return [function](CHttpClient* client, unsigned size) {
        invokeFor<2>(*function, client, [&](JSContext*, auto& argv) {
            argv[1].setNumber(static_cast<uint32_t>(size));
        });
    };
}

bool js_httpClientsocket_helper_CHttpClient_constructor(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    auto* client = new CHttpClient();
    const bool made = HttpClientClass::constructRooted(cx, args, client);
    // A "_ctor" that threw leaves the object (and its transfer object) alive; a failed object freed the
    // transfer object, whose address is then only looked up, never used.
    if (jsb::objectForNative(client) != nullptr) runtimeClients().push_back(client);
    return made;
}

bool js_httpClientsocket_helper_CHttpClient_CancelDownload(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    CHttpClient* client = checkedClient(cx, args, FUNCTION_NAME(CancelDownload), 0);
    if (client == nullptr) return false;
    client->CancelDownload();
    args.rval().setUndefined();
    return true;
}

bool js_httpClientsocket_helper_CHttpClient_StartDownload(JSContext* cx, unsigned argc, JS::Value* vp) {
    static const char* const kFunction = FUNCTION_NAME(StartDownload);
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    CHttpClient* client = nativeClient(cx, args, kFunction);
    if (client == nullptr) return false;
    if (argc < 1 || argc > 6) return jsb::reportWrongArgumentCount(cx, kFunction, argc, 1);
    // Left out: no file (a memory transfer), no headers, a GET, no body.
    std::string texts[3];
    for (unsigned i = 0; i < std::min(argc, 3u); ++i) {
        if (!jsb::jsval_to_std_string(cx, args[i], &texts[i])) return JSB_REPORT_ARGUMENT_ERROR(cx, kFunction);
    }
    const bool isPost = argc > 3 && JS::ToBoolean(args[3]);
    std::string postData;
    const bool hasBody = argc > 4;
    if (hasBody && !jsb::jsval_to_std_string(cx, args[4], &postData)) {
        return JSB_REPORT_ARGUMENT_ERROR(cx, kFunction);
    }
    int32_t postLen = 0;
    if (argc > 5 && !jsb::jsval_to_int32(cx, args[5], &postLen)) return JSB_REPORT_ARGUMENT_ERROR(cx, kFunction);
    // The length counts bytes of the body's UTF-8 text and never reaches beyond it.
    postLen = std::clamp<int32_t>(postLen, 0, static_cast<int32_t>(std::min<size_t>(postData.size(), INT32_MAX)));
    args.rval().setBoolean(
        client->StartDownload(texts[0], texts[1], texts[2], isPost, hasBody ? postData.c_str() : nullptr, postLen));
    return true;
}

bool js_httpClientsocket_helper_CHttpClient_StartUpload(JSContext* cx, unsigned argc, JS::Value* vp) {
    static const char* const kFunction = FUNCTION_NAME(StartUpload);
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    CHttpClient* client = checkedClient(cx, args, kFunction, 4);
    if (client == nullptr) return false;
    std::string texts[4];
    bool converted = true;
    for (unsigned i = 0; i < 4; ++i) {
        converted = jsb::jsval_to_std_string(cx, args[i], &texts[i]) && converted;
        if (JS_IsExceptionPending(cx)) break;
    }
    if (!converted) return JSB_REPORT_ARGUMENT_ERROR(cx, kFunction);
    args.rval().setBoolean(
        client->StartUpload(texts[0].c_str(), texts[1].c_str(), texts[2].c_str(), texts[3].c_str()));
    return true;
}

// The getters without arguments: kRead gives the value.
template <const char* kFunction, JS::Value (*kRead)(JSContext*, const CHttpClient&)>
bool getter(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    const CHttpClient* client = checkedClient(cx, args, kFunction, 0);
    if (client == nullptr) return false;
    args.rval().set(kRead(cx, *client));
    return true;
}

constexpr char kGetDownloadSpeed[] = FUNCTION_NAME(GetDownloadSpeed);
constexpr char kGetUrl[] = FUNCTION_NAME(GetUrl);
constexpr char kGetFileName[] = FUNCTION_NAME(GetFileName);
constexpr char kGetCompleteSize[] = FUNCTION_NAME(GetCompleteSize);
constexpr char kGetFileSize[] = FUNCTION_NAME(GetFileSize);
constexpr char kGetResponeCode[] = FUNCTION_NAME(GetResponeCode);
constexpr char kGetResponeHeaderMap[] = FUNCTION_NAME(GetResponeHeaderMap);
constexpr char kGetCURLHandle[] = FUNCTION_NAME(GetCURLHandle);

JS::Value speedOf(JSContext*, const CHttpClient& client) { return JS::NumberValue(client.GetDownloadSpeed()); }
JS::Value urlOf(JSContext* cx, const CHttpClient& client) { return jsb::utf8ToJsValueOrNull(cx, client.GetUrl()); }
JS::Value fileNameOf(JSContext* cx, const CHttpClient& client) {
    return jsb::utf8ToJsValueOrNull(cx, client.GetFileName());
}
JS::Value completeSizeOf(JSContext*, const CHttpClient& client) { return JS::Int32Value(client.GetCompleteSize()); }
JS::Value fileSizeOf(JSContext*, const CHttpClient& client) { return JS::Int32Value(client.GetFileSize()); }
JS::Value codeOf(JSContext*, const CHttpClient& client) {
    return JS::NumberValue(static_cast<uint32_t>(client.GetResponeCode()));
}
JS::Value headerMapOf(JSContext* cx, const CHttpClient& client) {
    return jsb::stringMapToJsObject(cx, client.GetResponeHeaderMap());
}
// A native handle means nothing to a script.
JS::Value curlHandleOf(JSContext*, const CHttpClient&) { return JS::UndefinedValue(); }

bool js_httpClientsocket_helper_CHttpClient_GetResponeHeader(JSContext* cx, unsigned argc, JS::Value* vp) {
    static const char* const kFunction = FUNCTION_NAME(GetResponeHeader);
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    const CHttpClient* client = checkedClient(cx, args, kFunction, 1);
    if (client == nullptr) return false;
    std::string name;
    if (!jsb::jsval_to_std_string(cx, args[0], &name)) return JSB_REPORT_ARGUMENT_ERROR(cx, kFunction);
    const char* value = client->GetResponeHeader(name.c_str());
    args.rval().set(value != nullptr ? jsb::utf8ToJsValueOrNull(cx, value) : JS::NullValue());
    return true;
}

bool js_httpClientsocket_helper_CHttpClient_setCallback(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    CHttpClient* client = checkedClient(cx, args, FUNCTION_NAME(setCallback), 4);
    if (client == nullptr) return false;
    JS::RootedObject self(cx, &args.thisv().toObject());
    client->setCallback(completeCallback(wrapFunction(cx, self, args[0])),
                        progressCallback(wrapFunction(cx, self, args[1])),
                        errorCallback(wrapFunction(cx, self, args[2])), sizeCallback(wrapFunction(cx, self, args[3])));
    args.rval().setUndefined();
    return true;
}

bool js_httpClientsocket_helper_CHttpClient_OnFinished(JSContext* cx, unsigned argc, JS::Value* vp) {
    static const char* const kFunction = FUNCTION_NAME(OnFinished);
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    CHttpClient* client = checkedClient(cx, args, kFunction, 1);
    if (client == nullptr) return false;
    int32_t code = 0;
    if (!jsb::jsval_to_int32(cx, args[0], &code)) return JSB_REPORT_ARGUMENT_ERROR(cx, kFunction);
    client->OnFinished(code);
    args.rval().setUndefined();
    return true;
}

bool js_httpClientsocket_helper_CHttpClient_GetData(JSContext* cx, unsigned argc, JS::Value* vp) {
    static const char* const kFunction = FUNCTION_NAME(GetData);
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    const CHttpClient* client = nativeClient(cx, args, kFunction);
    if (client == nullptr) return false;
    if (argc != 0) return jsb::reportWrongArgumentCount(cx, kFunction);
    const std::vector<char>& body = client->GetData();
    args.rval().set(body.empty() ? JS::NullValue()
                                 : jsb::utf8ToJsValueOrNull(cx, std::string_view(body.data(), body.size())));
    return true;
}

}  // namespace

bool js_register_httpClientsocket_helper_CHttpClient(JSContext* cx, JS::HandleObject obj) {
    constexpr unsigned kFlags = JSPROP_ENUMERATE | JSPROP_PERMANENT;
    static const JSFunctionSpec methods[] = {
        JS_FN("CancelDownload", js_httpClientsocket_helper_CHttpClient_CancelDownload, 0, kFlags),
        JS_FN("StartDownload", js_httpClientsocket_helper_CHttpClient_StartDownload, 1, kFlags),
        JS_FN("StartUpload", js_httpClientsocket_helper_CHttpClient_StartUpload, 4, kFlags),
        JS_FN("GetDownloadSpeed", (getter<kGetDownloadSpeed, speedOf>), 0, kFlags),
        JS_FN("GetUrl", (getter<kGetUrl, urlOf>), 0, kFlags),
        JS_FN("GetFileName", (getter<kGetFileName, fileNameOf>), 0, kFlags),
        JS_FN("GetCompleteSize", (getter<kGetCompleteSize, completeSizeOf>), 0, kFlags),
        JS_FN("GetFileSize", (getter<kGetFileSize, fileSizeOf>), 0, kFlags),
        JS_FN("GetResponeCode", (getter<kGetResponeCode, codeOf>), 0, kFlags),
        JS_FN("GetResponeHeader", js_httpClientsocket_helper_CHttpClient_GetResponeHeader, 1, kFlags),
        JS_FN("GetResponeHeaderMap", (getter<kGetResponeHeaderMap, headerMapOf>), 0, kFlags),
        JS_FN("GetCURLHandle", (getter<kGetCURLHandle, curlHandleOf>), 0, kFlags),
        JS_FN("setCallback", js_httpClientsocket_helper_CHttpClient_setCallback, 4, kFlags),
        JS_FN("OnFinished", js_httpClientsocket_helper_CHttpClient_OnFinished, 1, kFlags),
        JS_FN("GetData", js_httpClientsocket_helper_CHttpClient_GetData, 0, kFlags),
        JS_FS_END,
    };
    jsb::ClassSetup setup;
    setup.constructor = js_httpClientsocket_helper_CHttpClient_constructor;
    setup.constructorArgs = 0;
    setup.methods = methods;
    return HttpClientClass::init(cx, obj, nullptr, setup);
}

void register_all_httpClientsocket_helper(JSContext* cx, JS::HandleObject global) {
    // Listeners stay registered across runtimes: one for the whole process.
    static const int teardownListener = jsb::addRuntimeTeardownListener(forgetRuntime);
    (void)teardownListener;
    // A failure leaves its exception pending; the script host reports it after the hook.
    (void)js_register_httpClientsocket_helper_CHttpClient(cx, global);
}
