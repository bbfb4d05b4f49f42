// The file-system calls of the path and directory services, on POSIX. Paths are native ("/"-separated)
// byte strings, passed to the system unchanged. Entry kinds are read without following symbolic links,
// so that a caller walking a tree can treat a link as the link itself.
#pragma once

#include <string>
#include <vector>

namespace hostos {

enum class EntryKind { Missing, File, Directory, SymbolicLink, Other };

// What `path` itself is (lstat): a link to a directory is SymbolicLink.
EntryKind entryKind(const std::string& path);
// True when `path` is a directory or a link that leads to one (stat).
bool isDirectory(const std::string& path);
// True when the path exists and may be read and written (access with R_OK | W_OK).
bool isReadableAndWritable(const std::string& path);

// mkdir with mode 0777 (less the umask); false when it fails, also when the path already exists.
[[nodiscard]] bool makeDirectory(const std::string& path);
// unlink: a file or a symbolic link (never what it points to).
[[nodiscard]] bool removeFileOrLink(const std::string& path);
// rmdir: an empty directory.
[[nodiscard]] bool removeEmptyDirectory(const std::string& path);

// The names in a directory, without "." and "..", in the order the system returns them; false when the
// directory cannot be opened.
[[nodiscard]] bool listDirectory(const std::string& path, std::vector<std::string>& names);

}  // namespace hostos
