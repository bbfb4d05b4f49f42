// The services of CJSHelper on the utility module, the ciphers and the engine's file utilities.
#include "Classes/Common/helper/CJSHelper.h"

#include <algorithm>
#include <cstdint>
#include <ctime>

#include "Classes/Common/crypto/DeviceCode.h"
#include "Classes/Common/crypto/RoleDataCipher.h"
#include "Classes/Common/crypto/Sha1.h"
#include "Classes/Common/crypto/TokenCipher.h"
#include "Classes/Common/util/Utility.h"
#include "platform/engine/FileUtils.h"
#include "platform/os/Directories.h"
#include "platform/os/FileRename.h"

namespace {

std::string nativePath(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// A ".." component would lead the copy out of the writable path.
bool leavesItsFolder(const std::string& path) {
    // Components are compared whole, so only an exact ".." counts: "a/../b" is caught at its
    // second component (start 2, end 4), while "a..b" passes. The last component has no '/' after
    // it and is compared up to the end of the text.
    size_t start = 0;
    for (;;) {
        size_t end = path.find('/', start);
        if (path.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") == 0) {
            return true;
        }
        if (end == std::string::npos) return false;
        start = end + 1;
    }
}

}  // namespace

// The current time is an input to encoding, whereas decoding takes the text alone.
std::string CJSHelper::RoleDataEncode(const std::string& text) {
    return roleDataEncode(text, std::time(nullptr));
}

std::string CJSHelper::RoleDataDecode(const std::string& text) { return roleDataDecode(text); }

std::string CJSHelper::JSCryptStr(const char* text, const char* key, bool encode, std::int32_t expiry) {
    // The clock is read here because the token cipher takes the time as a parameter. When
    // decoding, expiry is ignored, since the lifetime is read from the token itself.
    const std::int64_t now = std::time(nullptr);
    return encode ? encodeToken(text, key, expiry, now) : decodeToken(text, key, now);
}

bool CJSHelper::CopyFile(const std::string& source, const std::string& destination, bool force) {
    // Separators are converted before the ".." test, which splits only at '/'; otherwise "..\x"
    // would pass as one harmless-looking component.
    const std::string relative = nativePath(destination);
    if (leavesItsFolder(relative)) {
        writeLog(kLogWarning, "copy refused: %s leaves the writable path", destination.c_str());
        return false;
    }
    cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    const std::string target = files->getWritablePath() + relative;
    // The folder is everything before the last '/', so "save/a.dat" needs "save" under the
    // writable path. It is made before the force test, so it can appear even when nothing is
    // copied.
    if (!makeDirectories(target.substr(0, target.find_last_of('/')))) {
        std::string warning;
        writeLog(kLogWarning, "%s", ansiToUtf8("create dir error!", warning));
        return false;
    }
    // Without force, only a target that is there to be replaced is copied onto.
    if (!force && !hostos::isReadableAndWritable(target)) return true;
    // The source is read whole into memory first, so a failed read returns before the target is
    // touched.
    cocos2d::Data contents;
    if (files->getContents(source, &contents) != cocos2d::FileUtils::Status::OK) return false;
    return files->writeDataToFile(contents, target);
}

bool CJSHelper::DeleteFile(const std::string& path) {
    if (path.empty()) return false;
    // The path is used as given, not joined to the writable path as CopyFile does.
    const std::string native = nativePath(path);
    if (directoryExists(native)) return deleteDirectoryTree(native);
    return hostos::removeFileOrLink(native);
}

bool CJSHelper::RenameFile(const std::string& from, const std::string& to) {
    return hostos::renameNoReplace(nativePath(from), nativePath(to));
}

bool CJSHelper::IsDirectory(const std::string& path) { return directoryExists(nativePath(path)); }

std::string CJSHelper::GetCachePath() { return getCacheDirectory(); }

std::string CJSHelper::sdcachepath() { return getCacheDirectory(); }

std::string CJSHelper::GetDeviceCode() {
    // Zero-filled and longer than the 40 characters of a full code, so the text read below is
    // terminated even when just one character was written.
    std::uint8_t code[44] = {};
    (void)computeDeviceCode(code);  // a failed computation leaves its one-character code
    return std::string(reinterpret_cast<const char*>(code));
}

std::string CJSHelper::GetDeviceUserName() {
    std::string name;
    ::GetDeviceUserName(name);
    // Declared outside the call so that the converted text outlives it until the returned string
    // is built.
    std::string utf8;
    return ansiToUtf8(name.c_str(), utf8);
}

std::string CJSHelper::SHA1(const std::string& text) {
    // The raw digest is 20 bytes, and each becomes two hexadecimal characters. The text's size is
    // passed along, so zero bytes inside it are hashed too.
    std::uint8_t digest[Sha1State::kDigestSize];
    sha1Digest(digest, text.data(), text.size());
    std::string hex;
    (void)bytesToHex(digest, static_cast<int>(sizeof digest), hex, true);
    return hex;
}

int CJSHelper::GetDeviceBatteryLevel() { return getBatteryLevel(); }

int CJSHelper::DisableScreenTimer(bool) { return 1; }

void CJSHelper::CopyToClipboard(const std::string&) {}

std::string CJSHelper::packagescheme() { return "undefine"; }
