// Links between native objects and their script objects.
//
// Reserved slot 0 of a linked script object holds the native pointer; the link table maps the native
// pointer back to the object and records its type, whether the object is rooted (made with `new` in
// script: it stays alive until teardown) and whether native code made it (`__cppCreated`, kept here
// because finalizers may not read properties). The table's object pointers are weak: the garbage
// collector clears or moves them, and the class finalizer drops the link of a collected object.
//
// Invariant: a live object's slot is non-empty exactly while its link is in the table. Every way of
// dropping a link clears the slot, so no script object ever reaches a native object after its link is
// gone; its methods report " : Invalid Native Object" instead.
#pragma once

#include <js/TypeDecls.h>

#include <cstddef>

#include "platform/jsb/MustCheck.h"

struct JSClass;

namespace jsb {

struct TypeClass;

enum class LinkOwnership {
    kRooted,         // made by `new`: a GC root until teardown; its native object is never freed
    kNativeCreated,  // made by native code for a native object: not rooted, "__cppCreated"
    kPlain,          // neither: the finalizer frees the native object
};

// Only objects of classes entered here can be linked (their reserved slot 0 belongs to this table).
void registerLinkableClass(const JSClass* jsClass);

// Links obj to native, replacing any earlier link of either. Fails (exception pending) when obj's class
// is not linkable or the table cannot grow.
JSB_MUST_CHECK bool linkObject(JSContext* cx, JS::HandleObject obj, void* native, const TypeClass* type,
                               LinkOwnership ownership);

// The native object behind obj when obj is a linked object of a linkable class; null otherwise.
void* linkedNative(JSObject* obj);
// True when obj is linked to a non-null native object.
bool isLinkedObject(JSObject* obj);
// The live script object linked to native, or null.
JSObject* objectForNative(void* native);

// Drops the link of native (slot cleared, root removed). The native object itself is not touched: call
// this before freeing a native object whose script object may outlive it.
void unlinkNative(void* native);

// For class finalizers (no properties, no allocation): drops the link of the finalized object if it is
// still linked, and returns the native object the finalizer must free, that is, one that is linked
// neither as rooted nor as native-created. Null otherwise.
void* takeLinkOnFinalize(JSObject* obj);

// Teardown: finishes any incremental collection, clears every slot, removes every root, frees every link,
// then runs the runtime-teardown listeners (which invalidate the stored callbacks, JSFunctionWrapper).
// Natives not made by native code are kept reachable and never freed. Call before the context is destroyed.
void dropAllLinks(JSContext* cx);

// The number of links in the table (diagnostics and tests).
size_t linkCount();

}  // namespace jsb
