// "c_SystemArgv.getArgv()": the command-line pairs as an object, parsed anew on every call.
#include "Classes/Common/argv/c_SystemArgvBinding.h"

#include <jsapi.h>

#include "Classes/Common/argv/c_SystemArgv.h"
#include "platform/jsb/Conversions.h"
#include "platform/jsb/Namespace.h"

namespace {

bool js_c_SystemArgv_getArgv(JSContext* cx, unsigned argc, JS::Value* vp) {
    // Arguments are ignored and nothing is reported: the call always answers with the pairs or null.
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().set(jsb::stringMapToJsObject(cx, c_SystemArgv::getInstance()->parseArgs()));
    return true;
}

}  // namespace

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
