// The script object "c_Downloader": "download", "cancel", "getCachePath", "destoryInstance" (so spelled)
// and "downloadWithOriginName" over the native c_Downloader. A finished download is saved before its
// completion function runs; a save that fails turns the completion into a failure (code -1, errMsg with
// path and reason, no savedFilePath).
//
// Easy to get wrong: the callables stored for a download hold the script context and wrapped functions,
// so the runtime's teardown cancels every download still running: nothing is called or written for them
// afterwards. url, path and subDir are converted with the script engine's own string conversion, under
// which null and undefined become "null" and "undefined", unlike the binding layer's.
#include "Classes/Common/net/c_DownloaderBinding.h"

#include <js/Conversions.h>
#include <js/PropertyAndElement.h>

#include <memory>
#include <string>

#include "Classes/Common/net/DownloadCachePath.h"
#include "Classes/Common/net/DownloadFileSaver.h"
#include "Classes/Common/net/c_Downloader.h"
#include "platform/jsb/BindingErrors.h"
#include "platform/jsb/Conversions.h"
#include "platform/jsb/JSFunctionWrapper.h"
#include "platform/jsb/Namespace.h"
#include "platform/jsb/RuntimeTeardown.h"

namespace {

constexpr unsigned kAttributes = JSPROP_READONLY | JSPROP_PERMANENT;
constexpr unsigned kPropertyAttributes = JSPROP_ENUMERATE | JSPROP_PERMANENT;

// How a finished download is saved.
struct SaveRule {
    std::string pathOrSubDir;
    bool pathIsFile = false;
    bool useOriginName = false;
};

// Any value as text through the script engine's own conversion; false when that threw.
bool engineTextOf(JSContext* cx, JS::HandleValue value, std::string* out) {
    JS::RootedValue text(cx, value);
    if (!value.isString()) {
        JSString* string = JS::ToString(cx, value);
        if (string == nullptr) return false;
        text.setString(string);
    }
    return jsb::jsval_to_std_string(cx, text, out);
}

// An integer argument; a value that does not convert counts as 0.
int32_t integerOrZero(JSContext* cx, JS::HandleValue value) {
    int32_t number = 0;
    if (!jsb::jsval_to_int32(cx, value, &number)) {
        JS_ClearPendingException(cx);
        number = 0;
    }
    return number;
}

// The `this` the callbacks get: the call's `this`, else the global of the call.
JSObject* callbackThis(JSContext* cx, const JS::CallArgs& args) {
    return args.thisv().isObject() ? &args.thisv().toObject() : JS::CurrentGlobalOrNull(cx);
}

bool defineValue(JSContext* cx, JS::HandleObject object, const char* name, JS::HandleValue value) {
    return JS_DefineProperty(cx, object, name, value, kPropertyAttributes);
}

JS::Value progressToJsObject(JSContext* cx, int32_t percent, int64_t received, int64_t expected) {
    JS::RootedObject object(cx, JS_NewPlainObject(cx));
    JS::RootedValue progress(cx, JS::Int32Value(percent));
    JS::RootedValue receivedText(cx), expectedText(cx);
    if (!object || !defineValue(cx, object, "progress", progress) ||
        !jsb::int64_to_jsval(cx, received, &receivedText) ||
        !defineValue(cx, object, "receivedBytes", receivedText) ||
        !jsb::int64_to_jsval(cx, expected, &expectedText) || !defineValue(cx, object, "totalBytes", expectedText)) {
        JS_ClearPendingException(cx);
        return JS::NullValue();
    }
    return JS::ObjectValue(*object);
}

// Saves the body of a successful download; a failure turns info into one. Returns the saved path.
std::string saveBody(downloader::DownloadInfo& info, const SaveRule& rule) {
    std::string reason;
    const std::string path = downloader::savePathFor(info.url(), rule.pathOrSubDir, rule.pathIsFile,
                                                     rule.useOriginName, &reason);
    if (path.empty()) {
        info.setFailure(-1, "cannot save the download: " + reason);
        return {};
    }
    std::vector<unsigned char>& data = *info.data();
    if (!downloader::saveDataToFile(path, data.data(), data.size(), &reason)) {
        info.setFailure(-1, reason);
        return {};
    }
    return path;
}

c_Downloader::DownloadCompleteCallback completionCallable(std::shared_ptr<JSFunctionWrapper> function,
                                                          SaveRule rule) {
    return [function, rule](downloader::DownloadInfo& info) {
        (void)function->invokeAnyValue([&info, &rule](JSContext* cx, JS::MutableHandleValue argument) {
            // A NUL in the URL or path is the save's refusal (-1), whatever the engine made of the URL.
            const bool refused = info.url().find('\0') != std::string::npos ||
                                 rule.pathOrSubDir.find('\0') != std::string::npos;
            const std::string saved = info.data() != nullptr || refused ? saveBody(info, rule) : std::string();
            argument.set(downloadInfoToJsObject(cx, info, saved));
        });
    };
}

c_Downloader::DownloadProgressCallback progressCallable(std::shared_ptr<JSFunctionWrapper> function) {
    return [function](int32_t percent, int64_t received, int64_t expected) {
        (void)function->invokeAnyValue([=](JSContext* cx, JS::MutableHandleValue argument) {
            argument.set(progressToJsObject(cx, percent, received, expected));
        });
    };
}

std::shared_ptr<JSFunctionWrapper> wrap(JSContext* cx, const JS::CallArgs& args, unsigned index) {
    JS::RootedObject self(cx, callbackThis(cx, args));
    return std::make_shared<JSFunctionWrapper>(cx, self, args[index]);
}

bool reportCountWithoutExpected(JSContext* cx, const char* function, unsigned given) {
    JS_ReportErrorUTF8(cx, "%s : wrong number of arguments: %u", function, given);
    return false;
}

bool js_c_Downloader_download(JSContext* cx, unsigned argc, JS::Value* vp) {
    static const char* const kFunction = "c_Downloader.download";
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 6) return reportCountWithoutExpected(cx, kFunction, argc);
    std::string url, path;
    if (!engineTextOf(cx, args[0], &url) || !engineTextOf(cx, args[1], &path)) {
        return JSB_REPORT_ARGUMENT_ERROR(cx, kFunction);
    }
    auto onComplete = wrap(cx, args, 2);
    auto onProgress = wrap(cx, args, 3);
    (void)integerOrZero(cx, args[4]);  // a number without effect
    SaveRule rule{path, integerOrZero(cx, args[5]) != 0, false};
    const int64_t id = c_Downloader::getInstance()->download(url, completionCallable(onComplete, rule),
                                                            progressCallable(onProgress));
    args.rval().setInt32(static_cast<int32_t>(id));
    return true;
}

bool js_c_Downloader_downloadWithOriginName(JSContext* cx, unsigned argc, JS::Value* vp) {
    static const char* const kFunction = "c_Downloader.downloadWithOriginName";
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    // Any other count fails without a message, starting nothing.
    if (argc != 3 && argc != 4) return false;
    std::string url, subDir;
    if (!engineTextOf(cx, args[0], &url) || !engineTextOf(cx, args[1], &subDir)) {
        return JSB_REPORT_ARGUMENT_ERROR(cx, kFunction);
    }
    auto onComplete = wrap(cx, args, 2);
    c_Downloader::DownloadProgressCallback onProgress;
    if (argc == 4) onProgress = progressCallable(wrap(cx, args, 3));
    SaveRule rule{subDir, false, true};
    const int64_t id = c_Downloader::getInstance()->download(url, completionCallable(onComplete, rule), onProgress);
    args.rval().setInt32(static_cast<int32_t>(id));
    return true;
}

bool js_c_Downloader_cancel(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 1) return jsb::reportWrongArgumentCount(cx, "c_Downloader.cancel", argc, 1);
    const int32_t id = integerOrZero(cx, args[0]);
    // Without an instance there is nothing to cancel, and no reason to start a downloader.
    if (c_Downloader::hasInstance()) c_Downloader::getInstance()->cancel(id);
    args.rval().setUndefined();
    return true;
}

bool js_c_Downloader_getCachePath(JSContext* cx, unsigned argc, JS::Value* vp) {
    static const char* const kFunction = "c_Downloader.getCachePath";
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 3) return jsb::reportWrongArgumentCount(cx, kFunction, argc, 3);
    std::string url, subDir;
    if (!engineTextOf(cx, args[0], &url) || !engineTextOf(cx, args[1], &subDir)) {
        return JSB_REPORT_ARGUMENT_ERROR(cx, kFunction);
    }
    const bool useOriginName = integerOrZero(cx, args[2]) != 0;
    args.rval().set(jsb::utf8ToJsValueOrNull(cx, downloader::buildCacheFilePath(url, subDir, useOriginName)));
    return true;
}

bool js_c_Downloader_destoryInstance(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 0) return jsb::reportWrongArgumentCount(cx, "c_Downloader.destoryInstance", argc, 0);
    c_Downloader::destroyInstance();
    args.rval().setUndefined();
    return true;
}

void cancelRuntimeDownloads() {
    if (c_Downloader::hasInstance()) c_Downloader::getInstance()->cancelAll();
}

}  // namespace

JS::Value downloadInfoToJsObject(JSContext* cx, const downloader::DownloadInfo& info,
                                 const std::string& savedFilePath) {
    JS::RootedObject object(cx, JS_NewPlainObject(cx));
    if (!object) {
        JS_ClearPendingException(cx);
        return JS::NullValue();
    }
    JS::RootedValue result(cx, JS::BooleanValue(info.result()));
    JS::RootedValue id(cx, JS::Int32Value(info.id()));
    JS::RootedValue url(cx, jsb::utf8ToJsValueOrNull(cx, info.url()));
    JS::RootedValue code(cx, JS::Int32Value(info.code()));
    JS::RootedValue errMsg(cx, jsb::utf8ToJsValueOrNull(cx, info.errMsg()));
    bool defined = defineValue(cx, object, "result", result) && defineValue(cx, object, "id", id) &&
                   defineValue(cx, object, "url", url) && defineValue(cx, object, "code", code) &&
                   defineValue(cx, object, "errMsg", errMsg);
    if (defined && !savedFilePath.empty()) {
        JS::RootedValue saved(cx, jsb::utf8ToJsValueOrNull(cx, savedFilePath));
        defined = defineValue(cx, object, "savedFilePath", saved);
    }
    if (!defined) {
        JS_ClearPendingException(cx);
        return JS::NullValue();
    }
    return JS::ObjectValue(*object);
}

void register_c_Downloader(JSContext* cx, JS::HandleObject global) {
    // One listener for the process: every runtime's teardown cancels the downloads its scripts started.
    static const int teardownListener = jsb::addRuntimeTeardownListener(cancelRuntimeDownloads);
    (void)teardownListener;

    JS::RootedObject object(cx);
    if (!jsb::getOrCreateNamespace(cx, global, "c_Downloader", &object) ||
        !JS_DefineFunction(cx, object, "download", js_c_Downloader_download, 0, kAttributes) ||
        !JS_DefineFunction(cx, object, "cancel", js_c_Downloader_cancel, 0, kAttributes) ||
        !JS_DefineFunction(cx, object, "getCachePath", js_c_Downloader_getCachePath, 0, kAttributes) ||
        !JS_DefineFunction(cx, object, "destoryInstance", js_c_Downloader_destoryInstance, 0, kAttributes) ||
        !JS_DefineFunction(cx, object, "downloadWithOriginName", js_c_Downloader_downloadWithOriginName, 0,
                           kAttributes)) {
        // Only a script's own accessor that throws, or no memory, gets here.
        JS_ClearPendingException(cx);
    }
}
