// The recursion of makeDirectories ends at a path without a parent: a bare name (its parent is the
// current directory) or a level right under "/". Entries of a tree are classified without following
// links, so deleting a tree never reaches outside it.
#include "Classes/Common/util/PathUtility.h"

#include <cstdio>

#include "platform/os/Directories.h"

std::string& toBackslashPath(std::string& path) {
    for (char& c : path) {
        if (c == '/') {
            c = '\\';
        }
    }
    return path;
}

bool makeDirectories(const std::string& path) {
    if (hostos::isReadableAndWritable(path)) {
        return true;
    }
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !makeDirectories(path.substr(0, slash))) {
        return false;
    }
    return hostos::makeDirectory(path);
}

bool ensureFileDirectory(const std::string& filePath, const std::string& writableRoot) {
    if (filePath.empty()) {
        return false;
    }
    std::string directory = filePath;
    if (directory.back() != '/') {
        const std::size_t slash = directory.rfind('/');
        if (slash == std::string::npos) {
            directory.clear();
        } else {
            directory.resize(slash == 0 ? 1 : slash);  // a file right under "/" lives in "/"
        }
    }
    if (directory.empty() || directory.front() != '/') {
        directory = writableRoot + directory;
    }
    return makeDirectories(directory);
}

bool deleteDirectoryTree(const std::string& path) {
    // "link/" resolves to what the link points to, so the link is judged by its name without the
    // trailing separators.
    const std::size_t lastName = path.find_last_not_of('/');
    const std::string named = lastName == std::string::npos ? path : path.substr(0, lastName + 1);
    if (hostos::entryKind(named) == hostos::EntryKind::SymbolicLink) {
        return hostos::removeFileOrLink(named);
    }
    // Names first, removals after: the listing is not disturbed by the removals.
    std::vector<std::string> names;
    if (hostos::listDirectory(path, names)) {
        for (const std::string& name : names) {
            const std::string entry = path + "//" + name;
            if (hostos::entryKind(entry) == hostos::EntryKind::Directory) {
                std::printf("dir=:%s/n", entry.c_str());
                deleteDirectoryTree(entry);
            } else {
                (void)hostos::removeFileOrLink(entry);
            }
        }
    }
    if (hostos::removeEmptyDirectory(path)) {
        return true;
    }
    std::printf("delete %s dir error！/n", path.c_str());
    return false;
}

bool directoryExists(const std::string& path) { return hostos::isDirectory(path); }

std::string getCacheDirectory(const std::string& writableRoot) {
    const std::string cache = writableRoot + "cache/";
    makeDirectories(cache);
    return cache;
}

bool listSubdirectories(const std::string& directory, std::vector<std::string>& names) {
    std::vector<std::string> entries;
    if (!hostos::listDirectory(directory, entries)) {
        return false;
    }
    for (const std::string& name : entries) {
        if (hostos::entryKind(directory + "/" + name) == hostos::EntryKind::Directory) {
            names.push_back(name);
        }
    }
    return true;
}
