// Placeholders for modules not in this build.
#include "Classes/PendingModules.h"

void register_all_IMDispatchMsgNode(JSContext*, JS::HandleObject) {}
