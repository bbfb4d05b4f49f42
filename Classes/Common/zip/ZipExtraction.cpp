// See ZipExtraction.h. The staging folder holds one file per file entry, named by its index, so it stays
// flat and is removed without walking a tree.
#include "Classes/Common/zip/ZipExtraction.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "Classes/Common/zip/ZipEntryName.h"
#include "platform/engine/Log.h"
#include "platform/os/Directories.h"

namespace {

// Takes an open minizip handle through four steps, each run only if the one before succeeded: read
// the directory into entries_, derive folders_ and look for clashes, write the data to staging
// files, then make the folders and rename. An entry's index ties the steps together: entries_
// keeps the order of the central directory, so the index matches minizip's position and also names
// the staging file. staging_ and staged_ record what there is to clean up, which the destructor
// does however run ends.
constexpr uLong kUtf8NameFlag = 1u << 11;
constexpr uLong kEncryptedFlag = 1u << 0;
constexpr size_t kCopyBufferSize = 256 * 1024;

// storedName keeps the archive's own bytes for log lines, while target is the path used on disk.
// size is the declared size that stageFile holds the data to.
struct Entry {
    std::string storedName;
    ZipEntryPath target;
    uint64_t size = 0;
};

// Meant for one run per object, since run adds to entries_ and folders_ without clearing them. The
// name, root and limits are held by reference and must outlive it.
class Extraction {
  public:
    Extraction(unzFile archive, const std::string& archiveName, const std::string& root,
               const ZipLimits& limits)
        : archive_(archive), archiveName_(archiveName), root_(root), limits_(limits) {}
    ~Extraction() { removeStaging(); }

    bool run() {
        // Paths are formed by plain joining, root_ + path, so the '/' must already be there.
        if (root_.empty() || root_.back() != '/') return fail("", "no extraction folder");
        if (!readDirectory()) return false;
        return entries_.empty() || (checkLayout() && stageFiles() && placeFiles());
    }

  private:
    bool fail(const std::string& entry, const std::string& reason) {
        cocos2d::logText("ZipHelper: " + archiveName_ + ": entry \"" + entry + "\": " + reason);
        return false;
    }

    bool readDirectory() {
        unz_global_info64 global;
        if (unzGetGlobalInfo64(archive_, &global) != UNZ_OK) return fail("", "unreadable central directory");
        // Tested before the reserve below, so the memory asked for is bounded by the limit and not
        // by the count the archive claims.
        if (global.number_entry > limits_.maxEntries) {
            return fail("", std::to_string(global.number_entry) + " entries, more than the limit");
        }
        if (global.number_entry == 0) return true;
        if (unzGoToFirstFile(archive_) != UNZ_OK) return fail("", "unreadable central directory");
        std::vector<char> name(65536);
        uint64_t declared = 0;
        entries_.reserve(global.number_entry);
        for (uint64_t i = 0; i < global.number_entry; ++i) {
            if (i > 0 && unzGoToNextFile(archive_) != UNZ_OK) return fail("", "central directory cut short");
            unz_file_info64 info;
            // Names are at most 65535 bytes: the buffer always holds one whole.
            if (unzGetCurrentFileInfo64(archive_, &info, name.data(), static_cast<uLong>(name.size()),
                                        nullptr, 0, nullptr, 0) != UNZ_OK) {
                return fail("", "unreadable entry " + std::to_string(i));
            }
            Entry entry;
            // The length is passed explicitly so that a NUL inside the name survives for
            // zipEntryPath to refuse.
            entry.storedName.assign(name.data(), std::min<size_t>(info.size_filename, name.size()));
            std::string reason;
            if (!zipEntryPath(entry.storedName, (info.flag & kUtf8NameFlag) != 0, entry.target, reason)) {
                return fail(entry.storedName, reason);
            }
            // PATH_MAX counts the terminating NUL, so a path of exactly that length is already too
            // long.
            if (root_.size() + entry.target.path.size() >= PATH_MAX)
                return fail(entry.storedName, "name too long");
            if (info.flag & kEncryptedFlag) return fail(entry.storedName, "encrypted");
            entry.size = entry.target.folder ? 0 : info.uncompressed_size;
            if (!entry.target.folder) {
                if (info.compression_method == 0 && info.uncompressed_size != info.compressed_size) {
                    return fail(entry.storedName, "stored size does not match");
                }
                // A ratio limit of 0 turns this test off and must be checked before the division.
                // The division keeps the product within 64 bits. With a limit of 1000, 10
                // compressed bytes may declare at most 10000.
                if (info.compression_method == Z_DEFLATED && limits_.maxDeflateRatio != 0 &&
                    info.compressed_size < UINT64_MAX / limits_.maxDeflateRatio &&
                    info.uncompressed_size > info.compressed_size * limits_.maxDeflateRatio) {
                    return fail(entry.storedName, "declared size beyond what its compressed size can hold");
                }
                if (info.compression_method != 0 && info.compression_method != Z_DEFLATED) {
                    return fail(entry.storedName,
                                "unsupported method " + std::to_string(info.compression_method));
                }
                declared += entry.size;
                // The entry's own size is tested too, because adding a huge one could wrap the sum
                // round to a small number.
                if (entry.size > limits_.maxTotalBytes || declared > limits_.maxTotalBytes) {
                    return fail(entry.storedName, "declared sizes pass the limit");
                }
            }
            entries_.push_back(std::move(entry));
        }
        return true;
    }

    // No folder where a file goes, nor a file where a folder goes, among the entries or on disk.
    bool checkLayout() {
        std::set<std::string> files;
        uint64_t folderBytes = 0;
        for (const Entry& entry : entries_) {
            const std::string& path = entry.target.path;
            // Deepest first: a folder already known has every folder above it known too, so each entry
            // costs one lookup more than the folders it adds.
            for (size_t end = entry.target.folder ? path.size() : path.rfind('/'); end != std::string::npos;
                 end = path.rfind('/', end - 1)) {
                // For a/b/c.txt this adds a/b, then a; a following a/b/d.txt finds a/b known and
                // stops at once.
                if (!folders_.insert(path.substr(0, end)).second) break;
                // Each folder is stored with its full path, so a deep name costs more than its own
                // length: the folder a/b/c adds 5 + 3 + 1 = 9.
                folderBytes += end;
                if (folderBytes > limits_.maxFolderPathBytes) {
                    return fail(entry.storedName, "the folders of the names pass the limit");
                }
            }
            if (!entry.target.folder) files.insert(path);
        }
        // A second pass is needed because the clashing folder may come after the file: "a" first,
        // then "a/b".
        for (const Entry& entry : entries_) {
            if (!entry.target.folder && folders_.count(entry.target.path) != 0) {
                return fail(entry.storedName, "a folder of the archive has this name");
            }
        }
        for (const std::string& folder : folders_) {
            const hostos::EntryKind kind = hostos::entryKind(root_ + folder);
            if (kind != hostos::EntryKind::Missing && kind != hostos::EntryKind::Directory) {
                return fail(folder, "something that is no folder stands where a folder goes");
            }
        }
        // rename cannot put a file over a directory; finding that here avoids stopping with part
        // of the files in place.
        for (const std::string& file : files) {
            if (hostos::entryKind(root_ + file) == hostos::EntryKind::Directory) {
                return fail(file, "a folder stands where a file goes");
            }
        }
        return true;
    }

    bool stageFiles() {
        // Staging sits under the root because rename works only within one file system. mkdtemp
        // writes the chosen name into this same buffer.
        std::string pattern = root_ + ".unzip-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            return fail("", std::string("no staging folder: ") + std::strerror(errno));
        // Set only once the folder exists, so an empty staging_ tells removeStaging that there is
        // nothing to remove.
        staging_ = pattern + "/";
        // readDirectory left the position at the last entry. Going back to the first and stepping
        // once per entry, folders included, keeps the position in line with i.
        if (unzGoToFirstFile(archive_) != UNZ_OK) return fail("", "unreadable central directory");
        std::unique_ptr<char[]> buffer(new char[kCopyBufferSize]);
        uint64_t written = 0;
        for (size_t i = 0; i < entries_.size(); ++i) {
            if (i > 0 && unzGoToNextFile(archive_) != UNZ_OK) return fail("", "central directory cut short");
            if (!entries_[i].target.folder && !stageFile(i, buffer.get(), written)) return false;
        }
        return true;
    }

    bool stageFile(size_t index, char* buffer, uint64_t& written) {
        const Entry& entry = entries_[index];
        if (unzOpenCurrentFile(archive_) != UNZ_OK)
            return fail(entry.storedName, "entry data cannot be read");
        const std::string path = staging_ + std::to_string(index);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            unzCloseCurrentFile(archive_);
            return fail(entry.storedName, std::string("cannot write: ") + std::strerror(errno));
        }
        // Counted as soon as the file exists, so a failure further down still gets it removed.
        ++staged_;
        uint64_t count = 0;
        std::string problem;
        for (;;) {
            const int got = unzReadCurrentFile(archive_, buffer, static_cast<unsigned>(kCopyBufferSize));
            if (got < 0) {
                problem = "damaged data";
                break;
            }
            if (got == 0) break;
            count += static_cast<uint64_t>(got);
            written += static_cast<uint64_t>(got);
            // Tested before the write, so a block that passes the declared size or the total limit
            // does not reach the disk.
            if (count > entry.size || written > limits_.maxTotalBytes) {
                problem = "more data than declared";
                break;
            }
            if (!writeAll(fd, buffer, static_cast<size_t>(got))) {
                problem = std::string("cannot write: ") + std::strerror(errno);
                break;
            }
        }
        // close can report a write error that write itself did not, so its result counts too. The
        // first problem found is the one kept.
        if (::close(fd) != 0 && problem.empty())
            problem = std::string("cannot write: ") + std::strerror(errno);
        // minizip checks the CRC only once every declared byte was read: the size test comes first.
        const int closed = unzCloseCurrentFile(archive_);
        if (problem.empty() && count != entry.size) problem = "less data than declared";
        if (problem.empty() && closed == UNZ_CRCERROR) problem = "CRC mismatch";
        if (problem.empty() && closed != UNZ_OK) problem = "damaged data";
        return problem.empty() || fail(entry.storedName, problem);
    }

    // write may take fewer bytes than offered, so the loop goes on from where it stopped. On
    // false, errno holds the reason for the caller's message.
    static bool writeAll(int fd, const char* bytes, size_t size) {
        while (size > 0) {
            const ssize_t done = ::write(fd, bytes, size);
            if (done < 0 && errno == EINTR) continue;
            if (done <= 0) {
                if (done == 0) errno = ENOSPC;
                return false;
            }
            bytes += done;
            size -= static_cast<size_t>(done);
        }
        return true;
    }

    bool placeFiles() {
        // The set is in name order, so every folder comes after its parent.
        for (const std::string& folder : folders_) {
            const std::string path = root_ + folder;
            // A folder that already exists is accepted. Its kind is asked because EEXIST is also
            // the answer for a file or link of that name.
            if (::mkdir(path.c_str(), 0777) != 0 &&
                !(errno == EEXIST && hostos::entryKind(path) == hostos::EntryKind::Directory)) {
                return fail(folder, std::string("cannot make the folder: ") + std::strerror(errno));
            }
        }
        for (size_t i = 0; i < entries_.size(); ++i) {
            if (entries_[i].target.folder) continue;
            const std::string staged = staging_ + std::to_string(i);
            if (::rename(staged.c_str(), (root_ + entries_[i].target.path).c_str()) != 0) {
                return fail(entries_[i].storedName,
                            std::string("cannot move into place (earlier entries are in place): ") +
                                std::strerror(errno));
            }
        }
        // Every staged file has been moved by now, so removeStaging need only remove the empty
        // folder.
        staged_ = 0;
        return true;
    }

    // staged_ tells whether to look, not how far: indexes skip the folder entries, so the one
    // staged file may be number 3. Files already moved or not yet written are simply absent, so
    // the results are ignored.
    void removeStaging() {
        if (staging_.empty()) return;
        for (size_t i = 0; staged_ > 0 && i < entries_.size(); ++i) {
            if (!entries_[i].target.folder) (void)hostos::removeFileOrLink(staging_ + std::to_string(i));
        }
        (void)hostos::removeEmptyDirectory(staging_);
    }

    unzFile archive_;
    const std::string& archiveName_;
    const std::string& root_;
    const ZipLimits& limits_;
    std::vector<Entry> entries_;
    std::set<std::string> folders_;
    std::string staging_;
    size_t staged_ = 0;
};

}  // namespace

bool extractZipArchive(unzFile archive, const std::string& archiveName, const std::string& root,
                       const ZipLimits& limits) {
    // The object is a temporary, so its destructor clears the staging folder after run has given
    // its result and before this function returns.
    return Extraction(archive, archiveName, root, limits).run();
}
