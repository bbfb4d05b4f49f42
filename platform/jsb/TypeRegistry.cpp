// The per-class type registry (see TypeRegistry.h). Records live behind unique_ptr so that the
// PersistentRooted members never move.
#include "platform/jsb/TypeRegistry.h"

#include <jsapi.h>

#include <memory>
#include <unordered_map>

namespace jsb {

namespace {

// Keeps one process-wide map from native type to class record, created on first use. Registration
// fills a record and roots its prototypes; releasing them empties the roots but keeps the records,
// so record pointers handed out earlier stay valid for the next runtime, until the records are
// freed.
std::unordered_map<std::type_index, std::unique_ptr<TypeClass>>& records() {
    static std::unordered_map<std::type_index, std::unique_ptr<TypeClass>> map;
    return map;
}

}  // namespace

TypeClass* registerTypeClass(JSContext* cx, std::type_index type, const char* name, const JSClass* jsClass,
                             JS::HandleObject proto, JS::HandleObject parentProto) {
    std::unique_ptr<TypeClass>& slot = records()[type];
    if (slot && slot->proto.initialized() && slot->proto.get()) {
        return slot.get();
    }
    if (!slot) {
        slot = std::make_unique<TypeClass>();
    }
    slot->name = name;
    slot->jsClass = jsClass;
    // init() expects a root that is not registered yet, so both are reset first. Without a parent,
    // parentProto then stays unset.
    slot->proto.reset();
    slot->parentProto.reset();
    slot->proto.init(cx, proto);
    if (parentProto) {
        slot->parentProto.init(cx, parentProto);
    }
    return slot.get();
}

TypeClass* typeClassFor(std::type_index type) {
    auto found = records().find(type);
    return found == records().end() ? nullptr : found->second.get();
}

void releaseClassPrototypes() {
    for (auto& entry : records()) {
        entry.second->proto.reset();
        entry.second->parentProto.reset();
    }
}

void freeClassRecords() {
    // Roots released earlier are unaffected by a second reset.
    releaseClassPrototypes();
    records().clear();
}

}  // namespace jsb
