// The constructor of script classes that have no instances: `new` on them always throws.
#pragma once

#include <js/TypeDecls.h>

// Reports "Constructor for the requested class is not available, please refer to the API reference." and
// returns false, whatever the arguments.
bool empty_constructor(JSContext* cx, unsigned argc, JS::Value* vp);
