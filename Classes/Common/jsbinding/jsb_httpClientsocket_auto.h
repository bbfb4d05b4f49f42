// Registration of the script class "CHttpClient" on the global object.
#pragma once

#include <js/TypeDecls.h>

// Registration hook (called by register_client_bindings after the socket class): defines the class and,
// once per process, the runtime-teardown listener that cancels the runtime's transfers and clears their
// callbacks.
void register_all_httpClientsocket_helper(JSContext* cx, JS::HandleObject global);

// Defines the class on obj. False with an exception pending on failure.
[[nodiscard]] bool js_register_httpClientsocket_helper_CHttpClient(JSContext* cx, JS::HandleObject obj);
