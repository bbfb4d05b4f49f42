// Path and directory services of the utility module. File calls take native paths ("/"-separated);
// toBackslashPath is a pure string function for texts that must carry Windows separators. Forms that need
// the engine's writable path have a twin taking that root, so they can be used without the engine.
#pragma once

#include <string>
#include <vector>

// Turns every '/' into '\' in place and returns the same string.
std::string& toBackslashPath(std::string& path);

// Creates the directory and its missing parents. True when the path exists readable and writable from
// the start, or when every missing level was created; false when a level cannot be created, including a
// level that exists but fails the read/write test, and a final level that exists by the time it is made
// (so a missing path given with a trailing '/' is created and reported false; a second call says true).
// A path without '/' is made relative to the current directory.
bool makeDirectories(const std::string& path);

// Creates the directory part of a file path: an absolute path where it is, a relative one under the
// writable root (which ends in '/'). A path ending in '/' is a directory; a bare file name has no
// directory part (only the root is made sure of). False for an empty path or when makeDirectories fails.
bool ensureFileDirectory(const std::string& filePath, const std::string& writableRoot);
// The same under the engine's writable path.
bool ensureFileDirectory(const std::string& filePath);

// Deletes everything inside the directory, then the directory; true when the directory itself is removed.
// Symbolic links are removed as links, never followed. Prints "dir=:<path>/n" for each subdirectory and
// "delete <path> dir error！/n" when the final removal fails.
bool deleteDirectoryTree(const std::string& path);

// True when the path is a directory (or a link to one).
bool directoryExists(const std::string& path);

// writableRoot + "cache/", created with its parents (the creation's result is not reported).
std::string getCacheDirectory(const std::string& writableRoot);
// The same under the engine's writable path.
std::string getCacheDirectory();

// Appends the names of the subdirectories of `directory` (not "." and ".."); false when it cannot be read.
bool listSubdirectories(const std::string& directory, std::vector<std::string>& names);
