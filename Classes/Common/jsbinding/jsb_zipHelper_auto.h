// Registration of the script class "ZipHelper" on the global object.
#pragma once

#include <js/TypeDecls.h>

// Registration hook (called by register_client_bindings).
void register_all_zip_helper(JSContext* cx, JS::HandleObject global);

// Defines "ZipHelper" with its static "decompress" on obj. False with an exception pending on failure.
[[nodiscard]] bool js_register_zip_helper_ZipHelper(JSContext* cx, JS::HandleObject obj);
