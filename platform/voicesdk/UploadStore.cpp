// The upload store: ids, URLs and files.
#include "platform/voicesdk/UploadStore.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/voicesdk/ServiceFiles.h"

namespace voicesdk {
namespace {

// Saves each upload in its own file named by a random id, and turns the URL handed out by put()
// back into bytes in resolve(). The id format links the two: what put() prints must pass isId(),
// or stored files could not be read back.
constexpr size_t kIdLength = 16;

bool isId(const std::string& text) {
    if (text.size() != kIdLength) {
        return false;
    }
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

}  // namespace

UploadStore::UploadStore(std::string directory)
    : m_directory(std::move(directory)), m_random(std::random_device{}()) {}

bool UploadStore::open() {
    std::error_code error;
    std::filesystem::create_directories(m_directory, error);
    // The directory's presence decides, not the creation result, so one that already exists counts
    // as success.
    return std::filesystem::is_directory(m_directory, error);
}

std::optional<std::string> UploadStore::put(const std::string& bytes) {
    std::string id;
    std::error_code error;
    do {
        char digits[kIdLength + 1];
        // Zero padding keeps small numbers at full length: 255 becomes fourteen zeros and "ff".
        std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(m_random()));
        id = digits;
    } while (std::filesystem::exists(pathOf(id), error));
    if (!files::writeReplacing(pathOf(id), bytes)) {
        return std::nullopt;
    }
    return kUrlPrefix + id;
}

bool UploadStore::resolve(const std::string& url, std::string& bytes) const {
    size_t prefixLength = std::strlen(kUrlPrefix);
    // A URL shorter than the prefix compares unequal, so substr below never starts past the end.
    if (url.compare(0, prefixLength, kUrlPrefix) != 0) {
        return false;
    }
    std::string id = url.substr(prefixLength);
    // The id must be checked before pathOf() sees it, since a slash or ".." in it could lead
    // outside the directory.
    return isId(id) && files::read(pathOf(id), bytes);
}

std::string UploadStore::pathOf(const std::string& id) const {
    return (std::filesystem::path(m_directory) / id).string();
}

}  // namespace voicesdk
