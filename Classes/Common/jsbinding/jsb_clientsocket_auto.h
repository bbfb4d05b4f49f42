// Registration of the script class "CClientSocket" on the global object.
#pragma once

#include <js/TypeDecls.h>

// Registration hook (called by register_client_bindings): defines the class and, once per process, the
// runtime-teardown listener that clears the class-wide callbacks and closes the sockets of the runtime.
void register_all_clientsocket_helper(JSContext* cx, JS::HandleObject global);

// Defines the class on obj. False with an exception pending on failure.
[[nodiscard]] bool js_register_clientsocket_helper_CClientSocket(JSContext* cx, JS::HandleObject obj);
