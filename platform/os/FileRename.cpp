// renameat2 checks for the target and renames in one step, so no other process can slip a file in
// between a test and the rename.
#include "platform/os/FileRename.h"

#include <fcntl.h>
#include <stdio.h>

namespace hostos {

bool renameNoReplace(const std::string& from, const std::string& to) {
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

}  // namespace hostos
