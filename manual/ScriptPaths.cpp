// Script names and cache keys.
#include "manual/ScriptPaths.h"

std::string stripExtension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t componentStart = slash == std::string::npos ? 0 : slash + 1;
    // Searched in the whole path, so it may hit a directory: "res.old/main" gives dot 3 and
    // componentStart 8, and the path comes back whole.
    const size_t dot = path.find_last_of('.');
    // Needed for "a/..", where dot 3 lies beyond componentStart 2 and would otherwise be cut.
    const bool dotsOnly = path.find_first_not_of('.', componentStart) == std::string::npos;
    if (dot == std::string::npos || dot <= componentStart || dotsOnly) {
        return path;
    }
    return path.substr(0, dot);
}

std::string compiledScriptName(const std::string& path) { return stripExtension(path) + ".jsc"; }

std::string scrambledScriptName(const std::string& path) { return stripExtension(path) + ".qmx"; }

bool isKeyInModule(const std::string& key, const std::string& module) {
    // The slash keeps module "src" from matching "src2/a.jsc".
    const std::string prefix = module + "/";
    return key.compare(0, prefix.size(), prefix) == 0;
}
