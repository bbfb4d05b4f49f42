// Cache names and paths of downloaded files (see DownloadCachePath.h).
#include "Classes/Common/net/DownloadCachePath.h"

#include "Classes/Common/crypto/Md5Digester.h"
#include "platform/engine/FileUtils.h"

namespace downloader {

namespace {

// An embedded NUL would cut a path short wherever it is passed on as a C string.
bool holdsNul(const std::string& text) { return text.find('\0') != std::string::npos; }

bool isSafeName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    // Read as unsigned so that bytes from 0x80 up, as in UTF-8 names, pass; a signed char would be
    // negative and fail the 0x20 test. "/" needs no test, since the caller cuts after the last
    // one.
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f || c == '\\') return false;
    }
    return true;
}

void setReason(std::string* reason, const char* text) {
    if (reason != nullptr) *reason = text;
}

}  // namespace

std::string makeCacheFileName(const std::string& url, bool useOriginName) {
    if (!useOriginName) return MD5(url).hexdigest();
    const size_t slash = url.rfind('/');
    const std::string name = slash == std::string::npos ? url : url.substr(slash + 1);
    return isSafeName(name) ? name : std::string();
}

std::string buildCacheFilePath(const std::string& url, const std::string& subDir, bool useOriginName,
                               std::string* reason) {
    if (holdsNul(url) || holdsNul(subDir)) {
        setReason(reason, "a NUL character in the URL or directory");
        return {};
    }
    // Settled before the directory step, so a URL without a usable name creates nothing.
    const std::string name = makeCacheFileName(url, useOriginName);
    if (name.empty()) {
        setReason(reason, "the URL gives no file name");
        return {};
    }
    cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    std::string path = files->getWritablePath();
    if (path.empty()) {
        setReason(reason, "there is no writable folder");
        return {};
    }
    if (!subDir.empty()) {
        // subDir is appended directly, so the writable path must already end in "/".
        path += subDir + "/";
        // A directory that cannot be made shows when the file is saved.
        if (!files->isDirectoryExist(path)) (void)files->createDirectory(path);
    }
    return path + name;
}

// With pathIsFile, useOriginName is ignored and no directory is created.
std::string savePathFor(const std::string& url, const std::string& pathOrSubDir, bool pathIsFile,
                        bool useOriginName, std::string* reason) {
    if (!pathIsFile) return buildCacheFilePath(url, pathOrSubDir, useOriginName, reason);
    if (holdsNul(url) || holdsNul(pathOrSubDir)) {
        setReason(reason, "a NUL character in the URL or path");
        return {};
    }
    if (pathOrSubDir.empty()) {
        setReason(reason, "the path is empty");
        return {};
    }
    return pathOrSubDir;
}

}  // namespace downloader
