// The non-template part of the class-binding helper (see ClassBinding.h).
#include "platform/jsb/ClassBinding.h"

#include <js/PropertyAndElement.h>

namespace jsb {

namespace {

// Registers script classes and makes the objects that stand for native ones. initLinkedClass has
// to succeed for a type first, because newLinkedObject takes the class and prototype from the
// type's registry entry and raises the error below when there is none. getOrCreateObjectForNative
// reuses a linked object before it asks newLinkedObject for another, and callOwnerFunction runs an
// optional script function on an object.
bool reportUnregistered(JSContext* cx) {
    JS_ReportErrorASCII(cx, "jsb: no script class is registered for this native object in this runtime");
    return false;
}

}  // namespace

bool defineStandardPrototypeProperties(JSContext* cx, JS::HandleObject proto, const char* className) {
    JS::RootedString name(cx, JS_NewStringCopyZ(cx, className));
    return name && JS_DefineProperty(cx, proto, "_className", name, JSPROP_ENUMERATE) &&
           JS_DefineProperty(cx, proto, "__nativeObj", JS::TrueHandleValue, JSPROP_ENUMERATE) &&
           JS_DefineProperty(cx, proto, "__is_ref", JS::FalseHandleValue, JSPROP_ENUMERATE);
}

bool initLinkedClass(JSContext* cx, JS::HandleObject target, JS::HandleObject parentProto,
                     const JSClass* jsClass, const ClassSetup& setup, std::type_index type,
                     JS::MutableHandleObject proto) {
    registerLinkableClass(jsClass);
    proto.set(JS_InitClass(cx, target, parentProto, jsClass, setup.constructor, setup.constructorArgs,
                           setup.properties, setup.methods, setup.staticProperties, setup.staticMethods));
    if (!proto) {
        return false;
    }
    if (setup.standardPrototypeProperties && !defineStandardPrototypeProperties(cx, proto, jsClass->name)) {
        return false;
    }
    // Registered last, so a type whose prototype setup failed gets no entry here, although
    // JS_InitClass may already have put the constructor on target.
    registerTypeClass(cx, type, jsClass->name, jsClass, proto, parentProto);
    return true;
}

// On false the native object is still the caller's to deal with: constructRooted deletes it,
// getOrCreateObjectForNative leaves it alone.
bool newLinkedObject(JSContext* cx, const TypeClass* type, void* native, LinkOwnership ownership,
                     JS::MutableHandleObject out) {
    if (!type || !type->proto.initialized() || !type->proto.get()) {
        return reportUnregistered(cx);
    }
    JS::RootedObject proto(cx, type->proto.get());
    JS::RootedObject obj(cx, JS_NewObjectWithGivenProto(cx, type->jsClass, proto));
    if (!obj || !linkObject(cx, obj, native, type, ownership)) {
        return false;
    }
    out.set(obj);
    return true;
}

bool getOrCreateObjectForNative(JSContext* cx, const TypeClass* type, void* native,
                                JS::MutableHandleObject out) {
    if (JSObject* existing = objectForNative(native)) {
        out.set(existing);
        return true;
    }
    JS::RootedObject obj(cx);
    if (!newLinkedObject(cx, type, native, LinkOwnership::kNativeCreated, &obj)) {
        return false;
    }
    if (!JS_DefineProperty(cx, obj, "__cppCreated", JS::TrueHandleValue, JSPROP_ENUMERATE)) {
        // The caller gets no object, so the link goes too; otherwise the next call could find this
        // unmarked object as the existing one.
        unlinkNative(native);
        return false;
    }
    out.set(obj);
    return true;
}

bool callOwnerFunction(JSContext* cx, JS::HandleObject obj, const char* name,
                       const JS::HandleValueArray& args) {
    JS::RootedValue function(cx);
    if (!JS_GetProperty(cx, obj, name, &function)) {
        return false;
    }
    // A missing function counts as success, which makes hooks such as "_ctor" optional. Other
    // values are called, so null or a number ends in a pending exception.
    if (function.isUndefined()) {
        return true;
    }
    JS::RootedValue ignored(cx);
    return JS_CallFunctionValue(cx, obj, function, args, &ignored);
}

}  // namespace jsb
