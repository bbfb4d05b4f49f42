// gethostname may leave a truncated name unterminated, so the buffer is one byte longer than the
// largest name the system allows and its end is forced to zero.
#include "platform/os/ComputerName.h"

#include <unistd.h>

#include <climits>
#include <vector>

namespace hostos {

bool computerName(std::string& name) {
    long limit = sysconf(_SC_HOST_NAME_MAX);
    if (limit < HOST_NAME_MAX) {
        limit = HOST_NAME_MAX;
    }
    std::vector<char> buffer(static_cast<std::size_t>(limit) + 1, '\0');
    if (gethostname(buffer.data(), buffer.size() - 1) != 0) {
        return false;
    }
    name.assign(buffer.data());
    return true;
}

}  // namespace hostos
