// The link table (see ObjectLinks.h). The table's pointers are JS::Heap kept as weak references: a
// weak-pointer callback lets the collector null them before an object is finalized and move them when it
// compacts; reading them outside the collector goes through the read barrier (Heap::get), so that an
// object about to die is never handed back to a script.
#include "platform/jsb/ObjectLinks.h"

#include <js/GCAPI.h>
#include <js/Object.h>
#include <jsapi.h>

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/jsb/RuntimeTeardown.h"

namespace jsb {

namespace {

struct Link {
    JS::Heap<JSObject*> object;  // weak; null once the collector found it dead
    const TypeClass* type = nullptr;
    LinkOwnership ownership = LinkOwnership::kPlain;
    JS::PersistentRooted<JSObject*> root;  // set for kRooted only
};

struct LinkTable {
    std::unordered_map<void*, std::unique_ptr<Link>> byNative;
    std::unordered_set<const JSClass*> linkableClasses;
    JSContext* callbackContext = nullptr;  // the context whose weak-pointer callback is installed
    // Natives whose script objects were still linked at teardown are never freed (the system's ownership
    // rule: a `new` object's native outlives its runtime); kept here so that they stay reachable.
    std::vector<void*> retainedNatives;
};

// Never destroyed: wrappers and natives held by other statics may still reach it during exit.
LinkTable& table() {
    static LinkTable* instance = new LinkTable();
    return *instance;
}

void updateWeakLinks(JSTracer* trc, void*) {
    for (auto& entry : table().byNative) {
        JS_UpdateWeakPointerAfterGC(trc, &entry.second->object);
    }
}

bool installWeakCallback(JSContext* cx) {
    LinkTable& links = table();
    if (links.callbackContext == cx) {
        return true;
    }
    if (!JS_AddWeakPointerZonesCallback(cx, updateWeakLinks, nullptr)) {
        JS_ReportOutOfMemory(cx);
        return false;
    }
    links.callbackContext = cx;
    return true;
}

void clearSlot(JSObject* obj) { JS::SetReservedSlot(obj, 0, JS::UndefinedValue()); }

void* slotPointer(JSObject* obj) { return JS::GetMaybePtrFromReservedSlot<void>(obj, 0); }

bool isLinkable(JSObject* obj) { return table().linkableClasses.count(JS::GetClass(obj)) != 0; }

}  // namespace

void registerLinkableClass(const JSClass* jsClass) { table().linkableClasses.insert(jsClass); }

bool linkObject(JSContext* cx, JS::HandleObject obj, void* native, const TypeClass* type,
                LinkOwnership ownership) {
    if (!isLinkable(obj)) {
        JS_ReportErrorASCII(cx, "jsb: this object's class cannot be linked to a native object");
        return false;
    }
    if (!installWeakCallback(cx)) {
        return false;
    }
    if (void* previous = slotPointer(obj)) {
        unlinkNative(previous);
    }
    unlinkNative(native);
    auto link = std::make_unique<Link>();
    link->object = obj;
    link->type = type;
    link->ownership = ownership;
    if (ownership == LinkOwnership::kRooted) {
        link->root.init(cx, obj);
    }
    table().byNative[native] = std::move(link);
    JS::SetReservedSlot(obj, 0, JS::PrivateValue(native));
    return true;
}

void* linkedNative(JSObject* obj) { return obj && isLinkable(obj) ? slotPointer(obj) : nullptr; }

bool isLinkedObject(JSObject* obj) { return linkedNative(obj) != nullptr; }

JSObject* objectForNative(void* native) {
    auto found = table().byNative.find(native);
    return found == table().byNative.end() ? nullptr : found->second->object.get();
}

void unlinkNative(void* native) {
    auto found = table().byNative.find(native);
    if (found == table().byNative.end()) {
        return;
    }
    if (JSObject* obj = found->second->object.get()) {
        clearSlot(obj);
    }
    table().byNative.erase(found);
}

void* takeLinkOnFinalize(JSObject* obj) {
    void* native = slotPointer(obj);
    if (!native) {
        return nullptr;  // never linked (a prototype), or unlinked while alive
    }
    auto found = table().byNative.find(native);
    if (found == table().byNative.end()) {
        return nullptr;
    }
    // The collector nulled the pointer of a dead object; a different live object means the link moved on
    // (the native was linked again after this object died), and that link stays.
    JSObject* current = found->second->object.unbarrieredGet();
    if (current && current != obj) {
        return nullptr;
    }
    bool freeNative = found->second->ownership == LinkOwnership::kPlain;
    table().byNative.erase(found);
    return freeNative ? native : nullptr;
}

void dropAllLinks(JSContext* cx) {
    // Between slices of an incremental collection a dead object may not be nulled yet; finish it first.
    if (JS::IsIncrementalGCInProgress(cx)) {
        JS::FinishIncrementalGC(cx, JS::GCReason::API);
    }
    LinkTable& links = table();
    for (auto& entry : links.byNative) {
        if (JSObject* obj = entry.second->object.get()) {
            clearSlot(obj);
        }
        // Once unlinked, no finalizer frees these; what native code made stays native code's.
        if (entry.second->ownership != LinkOwnership::kNativeCreated) {
            links.retainedNatives.push_back(entry.first);
        }
    }
    links.byNative.clear();
    if (links.callbackContext) {
        JS_RemoveWeakPointerZonesCallback(links.callbackContext, updateWeakLinks);
        links.callbackContext = nullptr;
    }
    runRuntimeTeardownListeners();
}

size_t linkCount() { return table().byNative.size(); }

}  // namespace jsb
