// Makes the extraction tests' archives with Python's zipfile (tests/support/zipmaker.py, which documents
// the JSON description). Needs HOST_PYTHON and HOST_SOURCE_DIR, as host_add_test defines them.
#pragma once

#include <cstdio>
#include <string>

namespace testzip {

// Writes the archive described by specJson to path; false when the maker failed.
inline bool makeZip(const std::string& path, const std::string& specJson) {
    const std::string command = std::string("'") + HOST_PYTHON + "' '" + HOST_SOURCE_DIR +
                                "/tests/support/zipmaker.py' '" + path + "'";
    FILE* maker = ::popen(command.c_str(), "w");
    if (maker == nullptr) return false;
    const bool written = std::fwrite(specJson.data(), 1, specJson.size(), maker) == specJson.size();
    return ::pclose(maker) == 0 && written;
}

}  // namespace testzip
