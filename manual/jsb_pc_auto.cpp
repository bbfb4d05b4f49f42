// The script class "PcDevice" in namespace "pc". Objects made by `new` are rooted until teardown and own a
// device of their own that is never freed; "create" returns the object of the current device, made by
// native code ("__cppCreated") and not rooted. Only "__nativeObj" is set on the prototype.
#include "manual/jsb_pc_auto.h"

#include <jsapi.h>

#include <string>

#include "manual/PcDevice.h"
#include "platform/jsb/BindingErrors.h"
#include "platform/jsb/ClassBinding.h"
#include "platform/jsb/Conversions.h"
#include "platform/jsb/Namespace.h"

namespace {

class PcDeviceClass : public jsb::ClassBinding<PcDeviceClass, pc::PcDevice> {
  public:
    static constexpr const char* kClassName = "PcDevice";
};

bool js_pc_PcDevice_constructor(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    return PcDeviceClass::constructRooted(cx, args, new pc::PcDevice());
}

bool js_cocos2dx_PcDevice_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    static const char* const kFunction = "js_cocos2dx_PcDevice_create";
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 0) {
        return jsb::reportWrongArgumentCount(cx, kFunction);
    }
    pc::PcDevice* device = pc::PcDevice::create();
    if (!device) {
        args.rval().setNull();
        return true;
    }
    JS::RootedObject obj(cx);
    if (!PcDeviceClass::wrap(cx, device, &obj)) {
        return false;
    }
    args.rval().setObject(*obj);
    return true;
}

bool js_cocos2dx_PcDevicegetSelectFilePath_getDescription(JSContext* cx, unsigned argc, JS::Value* vp) {
    static const char* const kFunction = "js_cocos2dx_PcDevicegetSelectFilePath_getDescription";
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    pc::PcDevice* device = PcDeviceClass::nativeOf(args);
    if (!device) {
        return JSB_REPORT_INVALID_NATIVE_OBJECT(cx, kFunction);
    }
    if (argc != 0) {
        return jsb::reportWrongArgumentCount(cx, kFunction, argc, 0);
    }
    std::string path = device->getSelectFilePath();
    args.rval().set(jsb::std_string_to_jsval(cx, path));
    return true;
}

bool js_pc_PcDevice_get_nativeObj(JSContext* cx, unsigned argc, JS::Value* vp) {
    (void)cx;
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setBoolean(true);
    return true;
}

}  // namespace

bool js_register_pc_PcDevice(JSContext* cx, JS::HandleObject ns) {
    static const JSPropertySpec properties[] = {
        JS_PSG("__nativeObj", js_pc_PcDevice_get_nativeObj, JSPROP_ENUMERATE | JSPROP_PERMANENT),
        JS_PS_END,
    };
    static const JSFunctionSpec methods[] = {
        JS_FN("getSelectFilePath", js_cocos2dx_PcDevicegetSelectFilePath_getDescription, 0,
              JSPROP_ENUMERATE | JSPROP_PERMANENT),
        JS_FS_END,
    };
    static const JSFunctionSpec staticMethods[] = {
        JS_FN("create", js_cocos2dx_PcDevice_create, 0, JSPROP_ENUMERATE | JSPROP_PERMANENT),
        JS_FS_END,
    };
    jsb::ClassSetup setup;
    setup.constructor = js_pc_PcDevice_constructor;
    setup.constructorArgs = 0;
    setup.properties = properties;
    setup.methods = methods;
    setup.staticMethods = staticMethods;
    setup.standardPrototypeProperties = false;
    return PcDeviceClass::init(cx, ns, nullptr, setup);
}

void register_all_pc(JSContext* cx, JS::HandleObject global) {
    // A failure leaves its exception pending; the script host reports it after the hook.
    JS::RootedObject ns(cx);
    if (jsb::getOrCreateNamespace(cx, global, "pc", &ns)) {
        (void)js_register_pc_PcDevice(cx, ns);
    }
}
