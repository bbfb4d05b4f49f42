// The script object "c_SystemArgv" with its one function "getArgv".
#pragma once

#include <jsapi.h>

// Registration hook: defines "getArgv" on the global's "c_SystemArgv" object (made when missing).
void register_c_SystemArgv(JSContext* cx, JS::HandleObject global);
