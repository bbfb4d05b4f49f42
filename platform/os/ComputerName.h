// The machine's name as the system reports it (gethostname), in the system code page (UTF-8 here).
#pragma once

#include <string>

namespace hostos {

// False when the system reports no name; `name` is then left as it was.
[[nodiscard]] bool computerName(std::string& name);

}  // namespace hostos
