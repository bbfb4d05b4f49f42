// The script binding of the PC device: namespace "pc" with the class "PcDevice" ("create",
// "getSelectFilePath", "__nativeObj").
#pragma once

#include <js/TypeDecls.h>

#include "platform/jsb/MustCheck.h"

// Registration hook: defines "PcDevice" on the global's "pc" object (made when missing).
void register_all_pc(JSContext* cx, JS::HandleObject global);

// Defines the class on the namespace object and enters it in the type registry.
JSB_MUST_CHECK bool js_register_pc_PcDevice(JSContext* cx, JS::HandleObject ns);
