// Shared by the script host's source files only.
#pragma once

class ScriptingCore;

// The host if one exists, without creating it (queued notices and engine callbacks may outlive it).
ScriptingCore* currentScriptHost();
