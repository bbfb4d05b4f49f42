// A read error counts like a source that cannot be opened: without that check a source that opens but
// cannot be read (a directory, a failing disk) would leave an empty or cut copy reported as done.
#include "Classes/Common/util/FileCopy.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/os/Directories.h"

int copyFileContents(const char* source, const char* destination) {
    std::FILE* in = std::fopen(source, "rb");
    if (in == nullptr) {
        std::perror(source);
        return -2;
    }
    // Mode "wb" empties an existing destination, so the source is opened first: a missing source
    // leaves the destination untouched.
    std::FILE* out = std::fopen(destination, "wb");
    if (out == nullptr) {
        std::perror(destination);
        std::fclose(in);
        return -3;
    }
    int result = 1;
    char buffer[256];
    long long total = 0;
    for (;;) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, in);
        // Zero means end of file or a read error, and only ferror tells them apart. An empty
        // source ends here at once, giving an empty copy and result 1.
        if (got == 0) {
            if (std::ferror(in)) {
                std::perror(source);
                result = -2;
            }
            break;
        }
        // Only the bytes read are written: 600 bytes go as 256, 256 and 88.
        if (std::fwrite(buffer, 1, got, out) != got) {
            std::perror("Fatal write error.\n");
            result = -4;
            break;
        }
        total += static_cast<long long>(got);
        std::printf("copying file .... %lld bytes copy\n", total);
    }
    std::fclose(in);
    // fclose flushes buffered output, so a late write failure may show only here; an earlier error
    // code is kept.
    if (std::fclose(out) != 0 && result == 1) {
        std::perror("Fatal write error.\n");
        result = -4;
    }
    return result;
}

int copyDirectoryTree(const char* source, const char* destination) {
    if (source == nullptr || destination == nullptr) {
        return -1;
    }
    (void)hostos::makeDirectory(destination);
    std::vector<std::string> names;
    // The destination has already been requested by now, so it can exist even when -3 is returned.
    if (!hostos::listDirectory(source, names)) {
        return -3;
    }
    for (const std::string& name : names) {
        const std::string from = std::string(source) + "/" + name;
        const std::string to = std::string(destination) + "/" + name;
        // Symbolic links have their own kind, so they go to copyFileContents, where fopen follows
        // them.
        if (hostos::entryKind(from) == hostos::EntryKind::Directory) {
            copyDirectoryTree(from.c_str(), to.c_str());
        } else {
            copyFileContents(from.c_str(), to.c_str());
        }
    }
    return 1;
}
