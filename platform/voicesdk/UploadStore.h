// The simulated service's store of uploaded files, a directory inside the data directory. Each upload
// gets a random 64-bit id, written as 16 lower-case hexadecimal digits, and the URL kUrlPrefix + id. A URL
// resolves only when it is exactly that form and the store holds the id's file: the store builds the file
// name from the checked id itself, so no URL can name any other file.
#pragma once

#include <optional>
#include <random>
#include <string>

namespace voicesdk {

class UploadStore {
public:
    static constexpr const char* kUrlPrefix = "voicestore://";

    explicit UploadStore(std::string directory);

    // Makes the store's directory when missing; false when it cannot.
    bool open();
    // Stores the bytes; their URL, or nothing when they cannot be written.
    std::optional<std::string> put(const std::string& bytes);
    // The bytes of a URL the store issued; false for any other URL or when the file cannot be read.
    bool resolve(const std::string& url, std::string& bytes) const;

private:
    std::string pathOf(const std::string& id) const;

    std::string m_directory;
    std::mt19937_64 m_random;
};

}  // namespace voicesdk
