// Renaming that never replaces: the target name must be free. POSIX rename() silently replaces an existing
// target, which the program's callers must not do (their callers expect the old Windows behaviour).
#pragma once

#include <string>

namespace hostos {

// Renames `from` to `to` (renameat2 with RENAME_NOREPLACE). False when the target exists, the source is
// missing, or the system refuses; the target is then left as it was.
[[nodiscard]] bool renameNoReplace(const std::string& from, const std::string& to);

}  // namespace hostos
