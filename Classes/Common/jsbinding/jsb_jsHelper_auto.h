// Registration of the script class "Helper" (native CJSHelper) on the global object.
#pragma once

#include <js/TypeDecls.h>

// Registration hook (called by register_client_bindings).
void register_all_c_js_helper(JSContext* cx, JS::HandleObject global);

// Defines "Helper" with its sixteen static methods on obj. False with an exception pending on failure.
[[nodiscard]] bool js_register_c_js_helper_CJSHelper(JSContext* cx, JS::HandleObject obj);
