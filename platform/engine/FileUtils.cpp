// Files through the search paths, and the per-user writable folder.
// Relative names resolve against the current working directory, which is the game's folder. Writes go
// to a temporary file beside the target and are renamed over it, so a reader sees either the old or the
// new file, never a half-written one.
#include "platform/engine/FileUtils.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/engine/Log.h"

namespace cocos2d {
namespace {

FileUtils* instance = nullptr;

std::string& programNameOverride() {
    static auto* name = new std::string;
    return *name;
}

bool isRegularFile(const std::string& path) {
    struct stat info;
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool isDirectory(const std::string& path) {
    struct stat info;
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string withTrailingSlash(std::string path) {
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

// A name that is one path component: no separators, not "." or "..".
bool isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

std::string executableName() {
    std::string path(4096, '\0');
    ssize_t length = ::readlink("/proc/self/exe", &path[0], path.size());
    if (length <= 0) return {};
    path.resize(static_cast<size_t>(length));
    return path.substr(path.find_last_of('/') + 1);
}

std::string homeDirectory() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return home;
    const struct passwd* entry = ::getpwuid(::getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

// "$XDG_DATA_HOME", or "~/.local/share" when it is unset or not absolute (as the XDG rules say).
std::string dataHome() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/') return xdg;
    std::string home = homeDirectory();
    return home.empty() ? std::string() : home + "/.local/share";
}

bool writeAll(int fd, const unsigned char* bytes, size_t size) {
    while (size > 0) {
        ssize_t written = ::write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

FileUtils* FileUtils::getInstance() {
    if (instance == nullptr) instance = new FileUtils;
    return instance;
}

void FileUtils::destroyInstance() {
    delete instance;
    instance = nullptr;
}

void FileUtils::setProgramName(const std::string& name) {
    if (!name.empty() && !isPlainName(name)) {
        log("FileUtils: program name \"%s\" ignored (it must be a single file name)", name.c_str());
        return;
    }
    programNameOverride() = name;
    if (instance != nullptr) instance->_writablePath.clear();
}

std::string FileUtils::getWritablePath() {
    if (!_writablePath.empty()) return _writablePath;
    std::string program = programNameOverride().empty() ? executableName() : programNameOverride();
    std::string base = dataHome();
    if (!isPlainName(program) || base.empty()) {
        log("FileUtils: no writable path (program name \"%s\", data folder \"%s\")", program.c_str(),
            base.c_str());
        return {};
    }
    std::string path = base + "/" + program + "/";
    if (!createDirectory(path)) {
        log("FileUtils: cannot make the writable folder %s: %s", path.c_str(), std::strerror(errno));
        return {};
    }
    _writablePath = path;
    return _writablePath;
}

void FileUtils::addSearchPath(const std::string& path, bool front) {
    std::string entry = withTrailingSlash(path);
    // An empty entry would be the resource root, which is searched last anyway.
    if (entry.empty()) return;
    auto at = std::find(_searchPaths.begin(), _searchPaths.end(), entry);
    if (at != _searchPaths.end()) {
        if (!front) return;
        _searchPaths.erase(at);
    }
    if (front) {
        _searchPaths.insert(_searchPaths.begin(), entry);
    } else {
        _searchPaths.push_back(entry);
    }
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    _searchPaths.clear();
    for (const std::string& path : paths) addSearchPath(path);
}

std::string FileUtils::fullPathForFilename(const std::string& filename) const {
    if (filename.empty() || isAbsolutePath(filename)) return filename;
    for (const std::string& searchPath : _searchPaths) {
        std::string candidate = searchPath + filename;
        if (isRegularFile(candidate)) return candidate;
    }
    return filename;
}

bool FileUtils::isFileExist(const std::string& filename) const {
    return isRegularFile(fullPathForFilename(filename));
}

bool FileUtils::isDirectoryExist(const std::string& dirPath) const {
    if (dirPath.empty()) return false;
    if (!isAbsolutePath(dirPath)) {
        for (const std::string& searchPath : _searchPaths) {
            if (isDirectory(searchPath + dirPath)) return true;
        }
    }
    return isDirectory(dirPath);
}

bool FileUtils::isAbsolutePath(const std::string& path) const { return !path.empty() && path[0] == '/'; }

Data FileUtils::getDataFromFile(const std::string& filename) const {
    Data data;
    (void)getContents(filename, &data);
    return data;
}

FileUtils::Status FileUtils::getContents(const std::string& filename, Data* data) const {
    data->clear();
    std::string path = fullPathForFilename(filename);
    if (!isRegularFile(path)) return Status::NotExists;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? Status::NotExists : Status::OpenFailed;
    struct stat info;
    ByteVector bytes;
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (ok) {
        // One read into a buffer of the file's size, and one more that finds the end. The size is a hint
        // only: a file may shrink or grow while it is read (or report 0, as /proc does), so what lies
        // beyond it is read in chunks and appended.
        bytes.resize(static_cast<size_t>(info.st_size));
        size_t filled = 0;
        unsigned char chunk[65536];
        for (;;) {
            const bool beyond = filled == bytes.size();
            unsigned char* into = beyond ? chunk : bytes.data() + filled;
            ssize_t got = ::read(fd, into, beyond ? sizeof chunk : bytes.size() - filled);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) ok = false;
            if (got <= 0) break;
            if (beyond) bytes.insert(bytes.end(), chunk, chunk + got);
            filled += static_cast<size_t>(got);
        }
        bytes.resize(filled);
    }
    ::close(fd);
    if (!ok) return Status::ReadFailed;
    data->buffer() = std::move(bytes);
    return Status::OK;
}

std::string FileUtils::getStringFromFile(const std::string& filename) const {
    Data data = getDataFromFile(filename);
    return std::string(data.buffer().begin(), data.buffer().end());
}

bool FileUtils::writeDataToFile(const Data& data, const std::string& fullPath) const {
    if (fullPath.empty() || fullPath.back() == '/') return false;
    static std::atomic<unsigned> counter{0};
    std::string temporary = fullPath + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        log("FileUtils: cannot write %s: %s", fullPath.c_str(), std::strerror(errno));
        return false;
    }
    // A file that is replaced keeps its permissions.
    struct stat existing;
    if (::stat(fullPath.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        (void)::fchmod(fd, existing.st_mode & 07777);
    }
    bool ok = writeAll(fd, data.getBytes(), data.getSize()) && ::fdatasync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temporary.c_str(), fullPath.c_str()) == 0) return true;
    log("FileUtils: cannot write %s: %s", fullPath.c_str(), std::strerror(errno));
    ::unlink(temporary.c_str());
    return false;
}

bool FileUtils::writeStringToFile(const std::string& text, const std::string& fullPath) const {
    return writeDataToFile(Data(reinterpret_cast<const unsigned char*>(text.data()), text.size()), fullPath);
}

bool FileUtils::createDirectory(const std::string& dirPath) const {
    if (dirPath.empty()) return false;
    // Make each missing level in turn; a level that exists already (or appears meanwhile) is fine.
    for (size_t end = dirPath.find('/', 1); end != std::string::npos; end = dirPath.find('/', end + 1)) {
        std::string level = dirPath.substr(0, end);
        if (::mkdir(level.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    if (::mkdir(dirPath.c_str(), 0777) != 0 && errno != EEXIST) return false;
    return isDirectory(dirPath);
}

bool FileUtils::removeFile(const std::string& filePath) const {
    return !filePath.empty() && ::unlink(filePath.c_str()) == 0;
}

}  // namespace cocos2d
