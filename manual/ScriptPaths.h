// Names under which the script loader looks for a script's files and keeps it in its cache. Pure text
// functions, so they are tested without a script engine. The extension is searched for in the last path
// component only: "res.old/main" has none, and "../x" is not cut.
#pragma once

#include <string>

// The path without its extension: the text before the last "." of the last path component, unless that
// "." is the component's first character (".profile", "..").
std::string stripExtension(const std::string& path);

// Key and file name of the engine's compiled form: stripExtension(path) + ".jsc".
std::string compiledScriptName(const std::string& path);
// Key and file name of the scrambled form: stripExtension(path) + ".qmx".
std::string scrambledScriptName(const std::string& path);

// True when key lies under the module directory: it begins with module + "/".
bool isKeyInModule(const std::string& key, const std::string& module);
