// Saving a downloaded body through a temporary file and a rename (see DownloadFileSaver.h), with the C run
// time's files.
#include "Classes/Common/net/DownloadFileSaver.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace downloader {

namespace {

std::string failure(const std::string& path, const char* step, int error) {
    return path + ": " + step + ": " + std::strerror(error);
}

// A new temporary file beside path; "x" refuses a name that exists, so another writer's file is never
// reused.
std::FILE* openTemporary(const std::string& path, std::string* temporary, int* error) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        *temporary = path + ".part" + std::to_string(counter++);
        errno = 0;
        if (std::FILE* file = std::fopen(temporary->c_str(), "wbx")) return file;
        *error = errno;
        if (*error != EEXIST) return nullptr;
    }
    return nullptr;
}

}  // namespace

bool saveDataToFile(const std::string& path, const unsigned char* bytes, std::size_t size, std::string* reason) {
    std::string temporary;
    int error = 0;
    std::FILE* file = openTemporary(path, &temporary, &error);
    if (file == nullptr) {
        *reason = failure(path, "cannot create a file there", error);
        return false;
    }
    // Unbuffered: the body goes to the system straight from the caller's buffer.
    std::setvbuf(file, nullptr, _IONBF, 0);
    errno = 0;
    const bool written = size == 0 || std::fwrite(bytes, 1, size, file) == size;
    error = errno;
    errno = 0;
    const bool closed = std::fclose(file) == 0;
    if (written && !closed) error = errno;
    if (!written || !closed) {
        std::remove(temporary.c_str());
        *reason = failure(path, "cannot write", error);
        return false;
    }
    errno = 0;
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = errno;
        std::remove(temporary.c_str());
        *reason = failure(path, "cannot replace", error);
        return false;
    }
    return true;
}

}  // namespace downloader
