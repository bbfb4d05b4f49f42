// The script class "IMDispatchMsgNode" in namespace "vavi": the voice bridge for the scripts. Nodes come
// only from the static `getInstance` (a new node each call, its object rooted for the process); `new`
// fails without a report.
#pragma once

#include <jsapi.h>

// Registration hook: the namespace "vavi" and the class in it.
void register_all_IMDispatchMsgNode(JSContext* cx, JS::HandleObject global);
// Defines the class on the namespace object.
bool js_register_IMDispatchMsgNode(JSContext* cx, JS::HandleObject ns);

// Not called by the host: the registry name of the node type, a native that does nothing, and the
// finalizer-shaped release of one object's node (the link is dropped before the node is deleted, so the
// object then reports an invalid native object instead of reaching a deleted node).
const char* js_IMDispatchMsgNode_typeName();
bool js_IMDispatchMsgNode_empty(JSContext* cx, unsigned argc, JS::Value* vp);
void js_IMDispatchMsgNode_release(JSObject* obj);
