// Creation of the global object and the realm it keeps entered.
#include "manual/ScriptGlobal.h"

#include <js/GlobalObject.h>
#include <js/Realm.h>
#include <jsapi.h>

namespace {
const JSClass kGlobalClass = {"global", JSCLASS_GLOBAL_FLAGS, &JS::DefaultGlobalClassOps, nullptr, nullptr,
                              nullptr};
}  // namespace

std::unique_ptr<ScriptGlobal> ScriptGlobal::create(JSContext* cx) {
    JS::RealmOptions options;
    JS::RootedObject global(cx,
                            JS_NewGlobalObject(cx, &kGlobalClass, nullptr, JS::FireOnNewGlobalHook, options));
    if (!global) {
        JS_ClearPendingException(cx);
        return nullptr;
    }
    // The constructor enters the new realm, which the initialisers below need as the current one.
    // If they fail, the destructor of owner leaves the realm and drops the root.
    std::unique_ptr<ScriptGlobal> owner(new ScriptGlobal(cx, global));
    if (!JS::InitRealmStandardClasses(cx) || !JS_InitReflectParse(cx, global)) {
        JS_ClearPendingException(cx);
        return nullptr;
    }
    return owner;
}

ScriptGlobal::ScriptGlobal(JSContext* cx, JSObject* global) : _cx(cx), _global(cx, global) {
    // Returns the realm that was current before, null on a fresh context. The destructor hands it
    // back to LeaveRealm, so entries and exits must nest.
    _previousRealm = JS::EnterRealm(cx, global);
}

ScriptGlobal::~ScriptGlobal() {
    // The realm is left while the global is still rooted.
    JS::LeaveRealm(_cx, _previousRealm);
    _global.reset();
}
