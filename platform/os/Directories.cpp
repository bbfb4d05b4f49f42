// Thin wrappers: each call is one system call with its result turned into a bool or a kind.
#include "platform/os/Directories.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace hostos {

// Answers questions about paths and creates, removes or lists entries with one short function per
// task; the functions share no state and drop errno's detail, so a caller learns only that a call
// failed.
EntryKind entryKind(const std::string& path) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) {
        // Any lstat failure ends here, so a path below a folder that may not be searched also
        // reads as Missing.
        return EntryKind::Missing;
    }
    if (S_ISLNK(info.st_mode)) {
        return EntryKind::SymbolicLink;
    }
    if (S_ISDIR(info.st_mode)) {
        return EntryKind::Directory;
    }
    return S_ISREG(info.st_mode) ? EntryKind::File : EntryKind::Other;
}

bool isDirectory(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isReadableAndWritable(const std::string& path) { return access(path.c_str(), R_OK | W_OK) == 0; }

bool makeDirectory(const std::string& path) { return mkdir(path.c_str(), 0777) == 0; }

bool removeFileOrLink(const std::string& path) { return unlink(path.c_str()) == 0; }

bool removeEmptyDirectory(const std::string& path) { return rmdir(path.c_str()) == 0; }

// Names are appended: what the vector already holds stays, and on false it is unchanged.
bool listDirectory(const std::string& path, std::vector<std::string>& names) {
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) {
        return false;
    }
    while (const dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            names.emplace_back(entry->d_name);
        }
    }
    closedir(dir);
    return true;
}

}  // namespace hostos
