// Script namespaces: a plain object stored under a name on a parent object (usually the global), made
// when missing, for classes that live under a module name such as "pc".
#pragma once

#include <js/TypeDecls.h>

#include "platform/jsb/MustCheck.h"

namespace jsb {

// The object stored under `name` on `parent`; when the property is missing or holds something other than
// an object, a new plain object is stored there and returned.
JSB_MUST_CHECK bool getOrCreateNamespace(JSContext* cx, JS::HandleObject parent, const char* name,
                                         JS::MutableHandleObject out);

}  // namespace jsb
