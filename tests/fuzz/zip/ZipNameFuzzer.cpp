// The entry-name check on arbitrary names (byte 0 is the UTF-8 flag): an accepted name must stay under the
// root: no empty, ".", ".." or over-long component, no leading or trailing separator, no '\' or NUL left.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Classes/Common/zip/ZipEntryName.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view name(reinterpret_cast<const char*>(data + 1), size - 1);
    ZipEntryPath out;
    std::string reason;
    if (!zipEntryPath(name, (data[0] & 1) != 0, out, reason)) {
        if (reason.empty()) std::abort();
        return 0;
    }
    const std::string& path = out.path;
    if (path.empty() || path.find('\\') != std::string::npos || path.find('\0') != std::string::npos)
        std::abort();
    size_t start = 0;
    for (;;) {
        const size_t end = path.find('/', start);
        const std::string_view component(path.data() + start,
                                         (end == std::string::npos ? path.size() : end) - start);
        if (component.empty() || component == "." || component == ".." ||
            component.size() > kZipMaxComponentLength) {
            std::abort();
        }
        if (start == 0 && component.size() >= 2 && component[1] == ':') {
            const char letter = component[0];
            if ((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z')) std::abort();
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return 0;
}
