// The script class "ZipHelper": the static "decompress" over ZipHelper::decompress. Objects made with
// `new` carry an empty native ZipHelper, are rooted until the runtime ends, and call their "_ctor".
#include "Classes/Common/jsbinding/jsb_zipHelper_auto.h"

#include <jsapi.h>

#include <string>

#include "Classes/Common/zip/ZipHelper.h"
#include "platform/jsb/BindingErrors.h"
#include "platform/jsb/ClassBinding.h"
#include "platform/jsb/Conversions.h"

namespace {

class ZipHelperClass : public jsb::ClassBinding<ZipHelperClass, ZipHelper> {
  public:
    static constexpr const char* kClassName = "ZipHelper";
};

bool js_zip_helper_ZipHelper_constructor(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    return ZipHelperClass::constructRooted(cx, args, new ZipHelper());
}

bool js_zip_helper_ZipHelper_decompress(JSContext* cx, unsigned argc, JS::Value* vp) {
    static const char* const kFunction = "js_zip_helper_ZipHelper_decompress";
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 1) return jsb::reportWrongArgumentCount(cx, kFunction);
    std::string path;
    if (!jsb::jsval_to_std_string(cx, args[0], &path)) return JSB_REPORT_ARGUMENT_ERROR(cx, kFunction);
    args.rval().setBoolean(ZipHelper::decompress(path));
    return true;
}

}  // namespace

bool js_register_zip_helper_ZipHelper(JSContext* cx, JS::HandleObject obj) {
    static const JSFunctionSpec staticMethods[] = {
        JS_FN("decompress", js_zip_helper_ZipHelper_decompress, 1, JSPROP_ENUMERATE | JSPROP_PERMANENT),
        JS_FS_END,
    };
    jsb::ClassSetup setup;
    setup.constructor = js_zip_helper_ZipHelper_constructor;
    setup.constructorArgs = 0;
    setup.staticMethods = staticMethods;
    return ZipHelperClass::init(cx, obj, nullptr, setup);
}

void register_all_zip_helper(JSContext* cx, JS::HandleObject global) {
    // A failure leaves its exception pending; the script host reports it after the hook.
    (void)js_register_zip_helper_ZipHelper(cx, global);
}
