// The script class "Helper": sixteen static methods over CJSHelper and no instances (its constructor
// always throws). Each method checks its argument count, converts every argument (all of them, even after
// one failed), and reports a failed conversion with " : Error processing arguments".
//
// Easy to get wrong: the prototype's "_className" is the native name "CJSHelper", not the class name, so
// the standard properties are set here rather than by the class helper.
#include "Classes/Common/jsbinding/jsb_jsHelper_auto.h"

#include <js/Class.h>
#include <js/Conversions.h>
#include <jsapi.h>

#include <string>
#include <typeindex>

#include "Classes/Common/helper/CJSHelper.h"
#include "platform/jsb/BindingErrors.h"
#include "platform/jsb/ClassBinding.h"
#include "platform/jsb/Conversions.h"
#include "platform/jsb/EmptyConstructor.h"

namespace {

// Only a name and two reserved slots: with no class hooks there is no finalizer, so nothing native
// is freed with an object of this class. It has static lifetime because the engine keeps a pointer
// to the class structure.
const JSClass kHelperClass = {"Helper", JSCLASS_HAS_RESERVED_SLOTS(2), nullptr, nullptr, nullptr, nullptr};

// Stores the result and yields true, so a text method can end in a single return statement. It is
// reached only after the arguments were checked and converted.
bool setText(JSContext* cx, const JS::CallArgs& args, const std::string& text) {
    args.rval().set(jsb::std_string_to_jsval(cx, text));
    return true;
}

// The methods with one text argument and a text result.
template <const char* kFunction, std::string (*kNative)(const std::string&)>
bool textToText(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    // The count must match exactly: an extra argument is refused too, where an ordinary script
    // function would ignore it. The check also has to come before args[0] is read.
    if (argc != 1) return jsb::reportWrongArgumentCount(cx, kFunction);
    std::string text;
    if (!jsb::jsval_to_std_string(cx, args[0], &text)) return JSB_REPORT_ARGUMENT_ERROR(cx, kFunction);
    // The text is handed over as a std::string with its length, so a zero byte inside it does not
    // cut it short at this point, unlike in JSCryptStr.
    return setText(cx, args, kNative(text));
}

// The methods with one path argument and a boolean result.
template <const char* kFunction, bool (*kNative)(const std::string&)>
bool pathToBoolean(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 1) return jsb::reportWrongArgumentCount(cx, kFunction);
    std::string path;
    if (!jsb::jsval_to_std_string(cx, args[0], &path)) return JSB_REPORT_ARGUMENT_ERROR(cx, kFunction);
    // A false from the native function reaches the script as the plain value false. Exceptions
    // come only from the count check and the conversion above.
    args.rval().setBoolean(kNative(path));
    return true;
}

// The methods without arguments and with a text result.
template <const char* kFunction, std::string (*kNative)()>
bool noneToText(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 0) return jsb::reportWrongArgumentCount(cx, kFunction);
    return setText(cx, args, kNative());
}

// These names are arrays with static storage because a string literal cannot be a template
// argument. Each array is a distinct argument, so each method gets its own instantiation and its
// errors carry its own name.
constexpr char kRoleDataDecode[] = "js_c_js_helper_CJSHelper_RoleDataDecode";
constexpr char kRoleDataEncode[] = "js_c_js_helper_CJSHelper_RoleDataEncode";
constexpr char kSHA1[] = "js_c_js_helper_CJSHelper_SHA1";
constexpr char kIsDirectory[] = "js_c_js_helper_CJSHelper_IsDirectory";
constexpr char kDeleteFile[] = "js_c_js_helper_CJSHelper_DeleteFile";
constexpr char kGetCachePath[] = "js_c_js_helper_CJSHelper_GetCachePath";
constexpr char kSdcachepath[] = "js_c_js_helper_CJSHelper_sdcachepath";
constexpr char kPackagescheme[] = "js_c_js_helper_CJSHelper_packagescheme";
constexpr char kGetDeviceCode[] = "js_c_js_helper_CJSHelper_GetDeviceCode";
constexpr char kGetDeviceUserName[] = "js_c_js_helper_CJSHelper_GetDeviceUserName";

bool js_c_js_helper_CJSHelper_CopyFile(JSContext* cx, unsigned argc, JS::Value* vp) {
    static const char* const kFunction = "js_c_js_helper_CJSHelper_CopyFile";
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 3) return jsb::reportWrongArgumentCount(cx, kFunction);
    std::string source, destination;
    bool ok = jsb::jsval_to_std_string(cx, args[0], &source);
    // The conversion stands to the left of && so that it runs even when ok is already false;
    // swapped, the short circuit would skip it. If the source fails and the destination converts,
    // ok becomes true && false, which is false.
    ok = jsb::jsval_to_std_string(cx, args[1], &destination) && ok;
    // This conversion cannot fail and follows script truthiness: 0, NaN, null, undefined and the
    // empty string give false, while the non-empty text "false" gives true.
    const bool force = JS::ToBoolean(args[2]);
    if (!ok) return JSB_REPORT_ARGUMENT_ERROR(cx, kFunction);
    args.rval().setBoolean(CJSHelper::CopyFile(source, destination, force));
    return true;
}

bool js_c_js_helper_CJSHelper_JSCryptStr(JSContext* cx, unsigned argc, JS::Value* vp) {
    static const char* const kFunction = "js_c_js_helper_CJSHelper_JSCryptStr";
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    // Two arguments are required and two are optional, so the later code tests argc before it
    // reads args[2] or args[3].
    if (argc < 2 || argc > 4) return jsb::reportWrongArgumentCount(cx, kFunction);
    std::string text, key;
    bool ok = jsb::jsval_to_std_string(cx, args[0], &text);
    ok = jsb::jsval_to_std_string(cx, args[1], &key) && ok;
    // Leaving the third argument out means true, but passing undefined means false: a call with
    // two arguments encodes, while the same call with an explicit undefined as the third does not.
    const bool encode = argc < 3 || JS::ToBoolean(args[2]);
    // Stays 0 unless a fourth argument is given, so calls with two or three arguments pass an
    // expiry of 0.
    int32_t expiry = 0;
    // The expiry keeps the original's conversion: outside the 32-bit range it is -2^31, not wrapped.
    if (argc == 4) ok = jsb::jsval_to_int32_out_of_range_min(cx, args[3], &expiry) && ok;
    if (!ok) return JSB_REPORT_ARGUMENT_ERROR(cx, kFunction);
    // The cipher takes zero-terminated texts: each ends at its first zero byte.
    return setText(cx, args, CJSHelper::JSCryptStr(text.c_str(), key.c_str(), encode, expiry));
}

bool js_c_js_helper_CJSHelper_CopyToClipboard(JSContext* cx, unsigned argc, JS::Value* vp) {
    static const char* const kFunction = "js_c_js_helper_CJSHelper_CopyToClipboard";
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 1) return jsb::reportWrongArgumentCount(cx, kFunction);
    std::string text;
    if (!jsb::jsval_to_std_string(cx, args[0], &text)) return JSB_REPORT_ARGUMENT_ERROR(cx, kFunction);
    CJSHelper::CopyToClipboard(text);
    // The return slot starts out holding the called function itself, so it must be set even when
    // there is nothing to return.
    args.rval().setUndefined();
    return true;
}

bool js_c_js_helper_CJSHelper_DisableScreenTimer(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 1) return jsb::reportWrongArgumentCount(cx, "js_c_js_helper_CJSHelper_DisableScreenTimer");
    // The argument is taken by truthiness, but it cannot be left out: a call without it fails the
    // count check instead of counting as false. The result is a number, not a boolean.
    args.rval().setInt32(CJSHelper::DisableScreenTimer(JS::ToBoolean(args[0])));
    return true;
}

bool js_c_js_helper_CJSHelper_GetDeviceBatteryLevel(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 0) return jsb::reportWrongArgumentCount(cx, "js_c_js_helper_CJSHelper_GetDeviceBatteryLevel");
    // The native number is passed on unchanged; no range is enforced here.
    args.rval().setInt32(CJSHelper::GetDeviceBatteryLevel());
    return true;
}

bool js_c_js_helper_CJSHelper_RenameFile(JSContext* cx, unsigned argc, JS::Value* vp) {
    static const char* const kFunction = "js_c_js_helper_CJSHelper_RenameFile";
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 2) return jsb::reportWrongArgumentCount(cx, kFunction);
    std::string from, to;
    bool ok = jsb::jsval_to_std_string(cx, args[0], &from);
    // Same operand order as in CopyFile: the second path is converted whether or not the first one
    // was.
    ok = jsb::jsval_to_std_string(cx, args[1], &to) && ok;
    if (!ok) return JSB_REPORT_ARGUMENT_ERROR(cx, kFunction);
    args.rval().setBoolean(CJSHelper::RenameFile(from, to));
    return true;
}

}  // namespace

bool js_register_c_js_helper_CJSHelper(JSContext* cx, JS::HandleObject obj) {
    // The methods show up in for-in loops and cannot be deleted. They are not read-only, so a
    // script can still assign over them.
    constexpr unsigned kFlags = JSPROP_ENUMERATE | JSPROP_PERMANENT;
    // The number in each entry only sets the function's script-visible length; the natives check
    // the real count themselves. JSCryptStr is listed with 2 yet accepts up to 4. JS_FS_END ends
    // the table, so new entries go before it.
    static const JSFunctionSpec staticMethods[] = {
        JS_FN("RoleDataDecode", (textToText<kRoleDataDecode, CJSHelper::RoleDataDecode>), 1, kFlags),
        JS_FN("CopyFile", js_c_js_helper_CJSHelper_CopyFile, 3, kFlags),
        JS_FN("JSCryptStr", js_c_js_helper_CJSHelper_JSCryptStr, 2, kFlags),
        JS_FN("GetCachePath", (noneToText<kGetCachePath, CJSHelper::GetCachePath>), 0, kFlags),
        JS_FN("CopyToClipboard", js_c_js_helper_CJSHelper_CopyToClipboard, 1, kFlags),
        JS_FN("RoleDataEncode", (textToText<kRoleDataEncode, CJSHelper::RoleDataEncode>), 1, kFlags),
        JS_FN("sdcachepath", (noneToText<kSdcachepath, CJSHelper::sdcachepath>), 0, kFlags),
        JS_FN("packagescheme", (noneToText<kPackagescheme, CJSHelper::packagescheme>), 0, kFlags),
        JS_FN("DisableScreenTimer", js_c_js_helper_CJSHelper_DisableScreenTimer, 1, kFlags),
        JS_FN("IsDirectory", (pathToBoolean<kIsDirectory, CJSHelper::IsDirectory>), 1, kFlags),
        JS_FN("GetDeviceCode", (noneToText<kGetDeviceCode, CJSHelper::GetDeviceCode>), 0, kFlags),
        JS_FN("GetDeviceBatteryLevel", js_c_js_helper_CJSHelper_GetDeviceBatteryLevel, 0, kFlags),
        JS_FN("RenameFile", js_c_js_helper_CJSHelper_RenameFile, 2, kFlags),
        JS_FN("DeleteFile", (pathToBoolean<kDeleteFile, CJSHelper::DeleteFile>), 1, kFlags),
        JS_FN("SHA1", (textToText<kSHA1, CJSHelper::SHA1>), 1, kFlags),
        JS_FN("GetDeviceUserName", (noneToText<kGetDeviceUserName, CJSHelper::GetDeviceUserName>), 0, kFlags),
        JS_FS_END,
    };
    jsb::ClassSetup setup;
    setup.constructor = empty_constructor;
    setup.constructorArgs = 0;
    setup.staticMethods = staticMethods;
    setup.standardPrototypeProperties = false;
    // Rooted because defining properties can allocate and so trigger a collection, which could
    // free or move an unrooted prototype.
    JS::RootedObject proto(cx);
    // The class is registered under the type of CJSHelper. The && keeps the order: the prototype
    // properties are defined only once the first call has succeeded and filled in proto. If the
    // second step fails, the result is false although the class setup itself went through.
    return jsb::initLinkedClass(cx, obj, nullptr, &kHelperClass, setup, std::type_index(typeid(CJSHelper)),
                                &proto) &&
           jsb::defineStandardPrototypeProperties(cx, proto, "CJSHelper");
}

// Adds no runtime-teardown listener, unlike the transfer class: the methods here keep no script
// value or callback between calls, so there is nothing to release when a runtime ends.
void register_all_c_js_helper(JSContext* cx, JS::HandleObject global) {
    // A failure leaves its exception pending; the script host reports it after the hook.
    (void)js_register_c_js_helper_CJSHelper(cx, global);
}
