// The repeated part of a class binding, so that each class states only its own methods: the class with
// two reserved slots (slot 0 holds the native pointer), JS_InitClass with the standard prototype
// properties, the type registry entry, the "this" check, the rooted object of a `new`, the object made
// for a native object, and the finalizer that drops the link.
//
// Use it by deriving: `class PcDeviceClass : public jsb::ClassBinding<PcDeviceClass, pc::PcDevice>` with
// `static constexpr const char* kClassName = "PcDevice";`.
//
// Easy to get wrong: the prototype that JS_InitClass makes is itself an object of the class with an empty
// slot, so the "this" check looks at both the class and the pointer (nativeOf). Finalizers run inside the
// collector: they may not touch properties, which is why "__cppCreated" is also kept in the link table.
#pragma once

#include <js/CallArgs.h>
#include <js/Class.h>
#include <js/Object.h>
#include <js/ValueArray.h>
#include <jsapi.h>

#include <typeindex>

#include "platform/jsb/MustCheck.h"
#include "platform/jsb/ObjectLinks.h"
#include "platform/jsb/TypeRegistry.h"

namespace jsb {

// What JS_InitClass receives, beside the class itself. Arrays end with JS_PS_END / JS_FS_END.
struct ClassSetup {
    JSNative constructor = nullptr;
    unsigned constructorArgs = 0;
    const JSPropertySpec* properties = nullptr;
    const JSFunctionSpec* methods = nullptr;
    const JSPropertySpec* staticProperties = nullptr;
    const JSFunctionSpec* staticMethods = nullptr;
    // "_className" (the class name), "__nativeObj" (true) and "__is_ref" (false) on the prototype.
    bool standardPrototypeProperties = true;
};

// Sets "_className", "__nativeObj" and "__is_ref" on proto.
JSB_MUST_CHECK bool defineStandardPrototypeProperties(JSContext* cx, JS::HandleObject proto,
                                                      const char* className);

// JS_InitClass on target, the standard properties, and the type registry entry for `type`.
JSB_MUST_CHECK bool initLinkedClass(JSContext* cx, JS::HandleObject target, JS::HandleObject parentProto,
                                    const JSClass* jsClass, const ClassSetup& setup, std::type_index type,
                                    JS::MutableHandleObject proto);

// A new object of the registered class of `type`, with the registered prototype, linked to native.
JSB_MUST_CHECK bool newLinkedObject(JSContext* cx, const TypeClass* type, void* native,
                                    LinkOwnership ownership, JS::MutableHandleObject out);

// The object linked to native when there is one; otherwise a new object of the registered class, linked
// as native-created (not rooted) and marked with "__cppCreated" = true.
JSB_MUST_CHECK bool getOrCreateObjectForNative(JSContext* cx, const TypeClass* type, void* native,
                                               JS::MutableHandleObject out);

// Calls obj's own function `name` (found through its prototype chain) with this = obj when the property
// is not undefined; the result is ignored. False with the call's exception pending when it throws.
JSB_MUST_CHECK bool callOwnerFunction(JSContext* cx, JS::HandleObject obj, const char* name,
                                      const JS::HandleValueArray& args);

template <class Self, class Native>
class ClassBinding {
  public:
    static const JSClass* jsClass() {
        static const JSClassOps ops = {nullptr, nullptr,   nullptr, nullptr, nullptr,
                                       nullptr, &finalize, nullptr, nullptr, nullptr};
        static const JSClass jsclass = {Self::kClassName,
                                        JSCLASS_HAS_RESERVED_SLOTS(2) | JSCLASS_FOREGROUND_FINALIZE,
                                        &ops,
                                        nullptr,
                                        nullptr,
                                        nullptr};
        return &jsclass;
    }

    // Defines the class (its constructor named kClassName) on target and registers the type Native.
    JSB_MUST_CHECK static bool init(JSContext* cx, JS::HandleObject target, JS::HandleObject parentProto,
                                    const ClassSetup& setup) {
        JS::RootedObject proto(cx);
        return initLinkedClass(cx, target, parentProto, jsClass(), setup, std::type_index(typeid(Native)),
                               &proto);
    }

    // The native object behind obj: null unless obj is of this class and linked.
    static Native* nativeOf(JSObject* obj) {
        if (!obj || JS::GetClass(obj) != jsClass()) {
            return nullptr;
        }
        return JS::GetMaybePtrFromReservedSlot<Native>(obj, 0);
    }
    // The native object behind a method call's this; null when there is none (report it with
    // JSB_REPORT_INVALID_NATIVE_OBJECT).
    static Native* nativeOf(const JS::CallArgs& args) {
        return args.thisv().isObject() ? nativeOf(&args.thisv().toObject()) : nullptr;
    }

    // For the class's constructor: takes ownership of native, makes the rooted object linked to it (the
    // call's value), then calls the object's "_ctor" with the constructor's arguments.
    JSB_MUST_CHECK static bool constructRooted(JSContext* cx, const JS::CallArgs& args, Native* native) {
        JS::RootedObject obj(cx);
        if (!newLinkedObject(cx, typeClassOf(native), native, LinkOwnership::kRooted, &obj)) {
            delete native;
            return false;
        }
        args.rval().setObject(*obj);
        return callOwnerFunction(cx, obj, "_ctor", args);
    }

    // The script object for a native object that native code owns (get-or-create, "__cppCreated").
    JSB_MUST_CHECK static bool wrap(JSContext* cx, Native* native, JS::MutableHandleObject out) {
        return getOrCreateObjectForNative(cx, typeClassOf(native), native, out);
    }

  private:
    static void finalize(JS::GCContext*, JSObject* obj) {
        if (void* native = takeLinkOnFinalize(obj)) {
            delete static_cast<Native*>(native);
        }
    }
};

}  // namespace jsb
