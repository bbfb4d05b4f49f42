// The per-class type registry: for each native type with a script class, the class and, for the current
// script runtime, its prototype. Making a script object for a native object looks the type up here.
//
// Teardown order: releaseClassPrototypes() before the context is destroyed (the prototypes are
// PersistentRooted), freeClassRecords() afterwards.
#pragma once

#include <js/RootingAPI.h>
#include <js/TypeDecls.h>

#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>

struct JSClass;

namespace jsb {

struct TypeClass {
    std::string name;  // the native type's name, for messages
    const JSClass* jsClass = nullptr;
    JS::PersistentRooted<JSObject*> proto;        // unset once released
    JS::PersistentRooted<JSObject*> parentProto;  // unset when the class has none
};

// Enters the class of a native type. A type registered already keeps its record, unless its prototype was
// released (a new runtime): then the record takes the new prototype. Returns the record.
TypeClass* registerTypeClass(JSContext* cx, std::type_index type, const char* name, const JSClass* jsClass,
                             JS::HandleObject proto, JS::HandleObject parentProto);

// The record of a type, or null when it is not registered.
TypeClass* typeClassFor(std::type_index type);

// The record for a native object: its dynamic type first, then the static type T.
template <class T>
TypeClass* typeClassOf(T* native) {
    if constexpr (std::is_polymorphic_v<T>) {
        if (TypeClass* dynamic = typeClassFor(std::type_index(typeid(*native)))) {
            return dynamic;
        }
    }
    return typeClassFor(std::type_index(typeid(T)));
}

// Resets every prototype root. Call before the context is destroyed.
void releaseClassPrototypes();
// Frees every record and empties the registry. Call after the context is destroyed.
void freeClassRecords();

}  // namespace jsb
