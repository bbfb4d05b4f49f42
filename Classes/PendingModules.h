// Modules whose classes this build does not have yet: they keep their places in the registration order
// and define nothing.
#pragma once

#include <jsapi.h>

void register_c_Downloader(JSContext* cx, JS::HandleObject global);
