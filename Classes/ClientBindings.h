// Registration hook of the program's client classes.
#pragma once

#include <jsapi.h>

// Registers, in order, "Helper", "ZipHelper", "CClientSocket" and "CHttpClient" (those this build has).
void register_client_bindings(JSContext* cx, JS::HandleObject global);
