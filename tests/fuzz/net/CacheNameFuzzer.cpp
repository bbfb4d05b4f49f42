// Fuzz target of the downloader's file names: any URL bytes give either no name or exactly one path
// component that stays inside its directory, and the MD5 name is always 32 lower-case hex characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Classes/Common/net/DownloadCachePath.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string url(reinterpret_cast<const char*>(data), size);
    const std::string name = downloader::makeCacheFileName(url, true);
    if (!name.empty()) {
        if (name == "." || name == "..") std::abort();
        for (unsigned char c : name) {
            if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) std::abort();
        }
        if (url.size() < name.size() || url.compare(url.size() - name.size(), name.size(), name) != 0) std::abort();
    }
    const std::string hex = downloader::makeCacheFileName(url, false);
    if (hex.size() != 32) std::abort();
    for (char c : hex) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) std::abort();
    }
    return 0;
}
