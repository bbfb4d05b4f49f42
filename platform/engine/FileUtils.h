// File access through the search paths. A relative name is looked up in each search path in order and
// then as given (relative to the resource root, the current working directory); the writable path is the
// per-user data folder "$XDG_DATA_HOME/<program>/" (default "~/.local/share/<program>/"), made on first use.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/Data.h"

namespace cocos2d {

class FileUtils {
public:
    static FileUtils* getInstance();
    // Drops the instance; the next getInstance() makes a fresh one (tests).
    static void destroyInstance();

    // Ends with "/". Made on first use; empty when no folder can be made.
    std::string getWritablePath();
    // Overrides the program name used for the writable path (default: the executable's file name; an
    // empty name restores it). A name with "/", or "." or "..", is refused with a log line.
    static void setProgramName(const std::string& name);

    // Adds a search path (a trailing "/" is added); a path already present is not added twice.
    // front = true puts it first (moving it there when present).
    void addSearchPath(const std::string& path, bool front = false);
    void setSearchPaths(const std::vector<std::string>& paths);
    const std::vector<std::string>& getSearchPaths() const { return _searchPaths; }

    // The first existing file for the name through the search paths; an absolute name is returned as it
    // is; a name found nowhere is returned unchanged (so that the caller's open fails with that name).
    std::string fullPathForFilename(const std::string& filename) const;
    bool isFileExist(const std::string& filename) const;
    bool isDirectoryExist(const std::string& dirPath) const;
    bool isAbsolutePath(const std::string& path) const;

    // Whole file through the search paths; Data::isNull() for a missing, unreadable or empty file.
    Data getDataFromFile(const std::string& filename) const;
    // The same with a status that tells an empty file (OK, no bytes) from a missing one (NotExists: no
    // regular file of that name) and from one that cannot be opened or read; `data` is cleared on failure.
    enum class Status { OK = 0, NotExists, OpenFailed, ReadFailed };
    Status getContents(const std::string& filename, Data* data) const;
    std::string getStringFromFile(const std::string& filename) const;
    // Writes through a temporary file and a rename, so a good file is never left half-written.
    bool writeDataToFile(const Data& data, const std::string& fullPath) const;
    bool writeStringToFile(const std::string& text, const std::string& fullPath) const;

    // Makes the directory and its missing parents; true when it exists afterwards.
    bool createDirectory(const std::string& dirPath) const;
    bool removeFile(const std::string& filePath) const;

private:
    FileUtils() = default;
    std::vector<std::string> _searchPaths;
    std::string _writablePath;
};

}  // namespace cocos2d
