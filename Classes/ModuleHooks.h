// The fixed order in which the script modules are registered in every new script context.
#pragma once

class ScriptingCore;

// Appends the 22 module registration hooks to the host's list, in their fixed order.
void appendModuleHooks(ScriptingCore* host);
