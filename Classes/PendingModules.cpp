// Placeholders for modules not in this build.
#include "Classes/PendingModules.h"

void register_c_Downloader(JSContext*, JS::HandleObject) {}
