// The script object "c_SystemArgv" with its one function "getArgv".
#pragma once

#include <map>
#include <string>

#include <jsapi.h>

// Registration hook: defines "getArgv" on the global's "c_SystemArgv" object (made when missing).
void register_c_SystemArgv(JSContext* cx, JS::HandleObject global);

// A new object with one enumerable, permanent property per key (named by the key's bytes, one character
// each) holding the value as UTF-8 text, or null where the value is not valid UTF-8. Null on failure.
JS::Value stringMapToJsObject(JSContext* cx, const std::map<std::string, std::string>& map);
