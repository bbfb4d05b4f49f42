// Damaged archives, read from memory through minizip's I/O functions, extracted under small limits into a
// root inside a box folder: nothing may crash, nothing may appear in the box beside the root, and a refused
// archive leaves the root empty (no staged file, no final name). The root is emptied after every input.
#include <fcntl.h>
#include <ftw.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "Classes/Common/zip/ZipExtraction.h"
#include "Classes/Common/zip/ZipMemorySource.h"
#include "platform/os/Directories.h"

namespace {

std::string box, root;

int removeEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

void emptyFolder(const std::string& folder) {
    std::vector<std::string> names;
    if (!hostos::listDirectory(folder, names)) std::abort();
    for (const std::string& name : names)
        ::nftw((folder + "/" + name).c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/zip-fuzz-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) std::abort();
    box = pattern;
    root = box + "/root";
    if (!hostos::makeDirectory(root)) std::abort();
    // The extraction's one log line per refused archive would drown libFuzzer's own output.
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, STDOUT_FILENO);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ZipLimits limits;
    limits.maxEntries = 16;
    limits.maxTotalBytes = 64 * 1024;
    limits.maxFolderPathBytes = 64 * 1024;
    ZipMemorySource source(data, size);
    unzFile archive = source.open();
    bool extracted = false;
    if (archive != nullptr) {
        extracted = extractZipArchive(archive, "fuzz.zip", root + "/", limits);
        unzClose(archive);
    }
    std::vector<std::string> beside, inRoot;
    if (!hostos::listDirectory(box, beside) || beside.size() != 1) std::abort();
    if (!hostos::listDirectory(root, inRoot)) std::abort();
    // A failure before the renames changes nothing; only a failed rename itself may leave files, and
    // none can fail here but by a bug.
    if (!extracted && !inRoot.empty()) std::abort();
    emptyFolder(root);
    return 0;
}
