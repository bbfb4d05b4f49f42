// Saving a downloaded body through a temporary file and a rename (see DownloadFileSaver.h), with the
// system's own file calls: the body goes to the kernel straight from the caller's buffer, with no stdio
// layer and no sync.
#include "Classes/Common/net/DownloadFileSaver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace downloader {

namespace {

std::string failure(const std::string& path, const char* step, int error) {
    return path + ": " + step + ": " + std::strerror(error);
}

// The rename would put a regular file in place of whatever path names; only a regular file (or nothing)
// may be replaced, never a device, pipe, socket or link. False with *reason otherwise.
bool mayReplace(const std::string& path, std::string* reason) {
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode)) return true;
    *reason = S_ISDIR(status.st_mode) ? failure(path, "cannot replace", EISDIR)
                                      : path + ": cannot replace: not a regular file";
    return false;
}

// A new temporary file beside path, named after it; for a name too long to take the suffix, a short
// name in the same directory, so that every name the system allows can be saved. O_EXCL refuses a name
// that exists (a link included), so another writer's file is never reused. -1 with *error when none
// could be made.
int openTemporary(const std::string& path, std::string* temporary, int* error) {
    static unsigned counter = 0;
    const size_t slash = path.rfind('/');
    const size_t nameLength = slash == std::string::npos ? path.size() : path.size() - slash - 1;
    const std::string stem =
        nameLength + 16 <= NAME_MAX ? path : path.substr(0, path.size() - nameLength) + ".download";
    for (int attempt = 0; attempt < 100; ++attempt) {
        *temporary = stem + ".part" + std::to_string(counter++);
        const int fd = ::open(temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        *error = errno;
        if (*error != EEXIST) return -1;
    }
    return -1;
}

// Writes all of bytes, going on after a partial write or a signal; 0, or the error that stopped it.
int writeAll(int fd, const unsigned char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (written == 0) return EIO;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

}  // namespace

bool saveDataToFile(const std::string& path, const unsigned char* bytes, std::size_t size, std::string* reason) {
    if (!mayReplace(path, reason)) return false;
    std::string temporary;
    int error = 0;
    const int fd = openTemporary(path, &temporary, &error);
    if (fd < 0) {
        *reason = failure(path, "cannot create a file there", error);
        return false;
    }
    error = writeAll(fd, bytes, size);
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        *reason = failure(path, "cannot write", error);
        return false;
    }
    // Checked again just before the rename: something else may have taken the name meanwhile.
    if (!mayReplace(path, reason)) {
        ::unlink(temporary.c_str());
        return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = errno;
        ::unlink(temporary.c_str());
        *reason = failure(path, "cannot replace", error);
        return false;
    }
    return true;
}

}  // namespace downloader
