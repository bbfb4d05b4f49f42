// Script namespaces (see Namespace.h).
#include "platform/jsb/Namespace.h"

#include <js/PropertyAndElement.h>
#include <jsapi.h>

namespace jsb {

bool getOrCreateNamespace(JSContext* cx, JS::HandleObject parent, const char* name,
                          JS::MutableHandleObject out) {
    JS::RootedValue existing(cx);
    if (!JS_GetProperty(cx, parent, name, &existing)) {
        return false;
    }
    if (existing.isObject()) {
        out.set(&existing.toObject());
        return true;
    }
    JS::RootedObject made(cx, JS_NewPlainObject(cx));
    if (!made) {
        return false;
    }
    // A name the scripts declared with `var` is a permanent property: it can be assigned, not redefined.
    bool present = false;
    if (!JS_HasOwnProperty(cx, parent, name, &present)) {
        return false;
    }
    JS::RootedValue madeValue(cx, JS::ObjectValue(*made));
    if (present ? !JS_SetProperty(cx, parent, name, madeValue)
                : !JS_DefineProperty(cx, parent, name, made, JSPROP_ENUMERATE)) {
        return false;
    }
    out.set(made);
    return true;
}

}  // namespace jsb
