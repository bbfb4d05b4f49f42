// See ZipHelper.h. The archive goes through minizip's 64-bit calls, so archives past 4 GiB open too.
#include "Classes/Common/zip/ZipHelper.h"

#include <unzip.h>

#include <cstdint>
#include <fstream>

#include "Classes/Common/zip/ZipExtraction.h"
#include "platform/engine/FileUtils.h"
#include "platform/engine/Log.h"

namespace {

ZipLimits& currentLimits() {
    static ZipLimits limits;
    return limits;
}

// An archive with no entries is its end record alone, at offset 0, where minizip does not look for it.
// Only that much is read: the file may be any large file that is no archive.
bool isEmptyArchive(const std::string& path) {
    constexpr size_t kLongestEndRecord = 22 + 65535;
    std::ifstream in(path, std::ios::binary);
    std::string bytes(kLongestEndRecord + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    if (bytes.size() < 22 || bytes.compare(0, 4, "PK\x05\x06") != 0) return false;
    const auto u16 = [&](size_t at) {
        return static_cast<unsigned>(static_cast<uint8_t>(bytes[at])) |
               static_cast<unsigned>(static_cast<uint8_t>(bytes[at + 1])) << 8;
    };
    return u16(8) == 0 && u16(10) == 0 && bytes.size() == 22 + u16(20);
}

}  // namespace

bool ZipHelper::decompress(const std::string& zipPath) {
    if (zipPath.find_first_of("/\\") == std::string::npos) return false;
    unzFile archive = unzOpen64(zipPath.c_str());
    if (archive == nullptr) {
        if (isEmptyArchive(zipPath)) return true;
        cocos2d::logText("ZipHelper: " + zipPath + ": entry \"\": not a readable zip archive");
        return false;
    }
    const bool done = extractZipArchive(
        archive, zipPath, cocos2d::FileUtils::getInstance()->getWritablePath(), currentLimits());
    unzClose(archive);
    return done;
}

void ZipHelper::setLimits(const ZipLimits& limits) { currentLimits() = limits; }

ZipLimits ZipHelper::limits() { return currentLimits(); }
