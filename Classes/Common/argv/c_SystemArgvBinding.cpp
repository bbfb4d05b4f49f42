// "c_SystemArgv.getArgv()": the command-line pairs as an object, parsed anew on every call.
#include "Classes/Common/argv/c_SystemArgvBinding.h"

#include <jsapi.h>
#include <js/PropertyAndElement.h>

#include "Classes/Common/argv/c_SystemArgv.h"
#include "platform/jsb/Conversions.h"
#include "platform/jsb/Namespace.h"

namespace {

bool js_c_SystemArgv_getArgv(JSContext* cx, unsigned argc, JS::Value* vp) {
    // Arguments are ignored and nothing is reported: the call always answers with the pairs or null.
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().set(stringMapToJsObject(cx, c_SystemArgv::getInstance()->parseArgs()));
    return true;
}

}  // namespace

JS::Value stringMapToJsObject(JSContext* cx, const std::map<std::string, std::string>& map) {
    JS::RootedObject object(cx, JS_NewPlainObject(cx));
    if (!object) {
        JS_ClearPendingException(cx);
        return JS::NullValue();
    }
    for (const auto& [key, value] : map) {
        // Keys are taken byte for byte (Latin-1), values as UTF-8.
        JS::RootedString name(cx, JS_NewStringCopyN(cx, key.data(), key.size()));
        JS::RootedId id(cx);
        if (!name || !JS_StringToId(cx, name, &id)) {
            JS_ClearPendingException(cx);
            return JS::NullValue();
        }
        JS::RootedValue text(cx, jsb::utf8ToJsValueOrNull(cx, value));
        if (!JS_DefinePropertyById(cx, object, id, text, JSPROP_ENUMERATE | JSPROP_PERMANENT)) {
            JS_ClearPendingException(cx);
            return JS::NullValue();
        }
    }
    return JS::ObjectValue(*object);
}

void register_c_SystemArgv(JSContext* cx, JS::HandleObject global) {
    // The object under "c_SystemArgv" when there is one; a missing name or one holding something else gets
    // a new object.
    JS::RootedObject store(cx);
    if (!jsb::getOrCreateNamespace(cx, global, "c_SystemArgv", &store) ||
        !JS_DefineFunction(cx, store, "getArgv", js_c_SystemArgv_getArgv, 0, JSPROP_READONLY | JSPROP_PERMANENT)) {
        // Only a script's own accessor that throws, or no memory, gets here: nothing is registered.
        JS_ClearPendingException(cx);
    }
}
