// Bounded reads and replace-by-rename writes.
#include "platform/voicesdk/ServiceFiles.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

namespace voicesdk::files {
namespace {

std::atomic<uint64_t> g_temporaryCounter{0};

// Tells this process's temporary names from another's writing beside the same target. Never destroyed:
// made at the first write, after the exit handler that stops the service was registered, it would
// otherwise be gone while a service thread still writes during exit().
const std::string& processToken() {
    static const std::string& token = *new std::string(std::to_string(std::random_device{}()));
    return token;
}

}  // namespace

bool read(const std::string& path, std::string& bytes) {
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error)) {
        return false;
    }
    uint64_t size = std::filesystem::file_size(path, error);
    if (error || size > kMaxFileBytes) {
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::string content(static_cast<size_t>(size), '\0');
    in.read(content.data(), static_cast<std::streamsize>(size));
    if (static_cast<uint64_t>(in.gcount()) != size || in.peek() != std::ifstream::traits_type::eof()) {
        return false;
    }
    bytes = std::move(content);
    return true;
}

bool writeReplacing(const std::string& path, const std::string& bytes) {
    if (path.empty()) {
        return false;
    }
    std::string temporary = path + ".part-" + processToken() + "-" +
                            std::to_string(g_temporaryCounter.fetch_add(1));
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            return false;
        }
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            out.close();
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace voicesdk::files
