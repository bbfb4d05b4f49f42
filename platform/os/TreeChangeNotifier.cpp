// inotify with an eventfd beside it in one poll(), so the waiting thread sleeps in the kernel and stop()
// wakes it at once.
#include "platform/os/TreeChangeNotifier.h"

#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace hostos {

namespace {

// Turns inotify's per-folder events into a single answer for a whole tree: something changed, the
// root is gone, or the wait was stopped. open() must succeed first; it watches the tree through
// the recursive watchTree, which fills folders_, the map from watch number to path. waitForChange
// then sleeps in poll() and hands queued events to readEvents, which uses that map to build the
// paths of new folders and calls watchTree on them. The map has no lock, so waiting and resting
// belong to one thread, while stop() touches only the eventfd.
constexpr uint32_t kFolderMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_MODIFY |
                                 IN_DELETE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;
// Events on a file that count as a change: its name (made, removed, renamed), attributes, contents.
constexpr uint32_t kFileChange = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_MODIFY;

bool isFolder(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

TreeChangeNotifier::TreeChangeNotifier()
    : inotify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), wake_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

TreeChangeNotifier::~TreeChangeNotifier() {
    if (inotify_ >= 0) ::close(inotify_);
    if (wake_ >= 0) ::close(wake_);
}

bool TreeChangeNotifier::open(const std::string& root, std::string& error) {
    if (inotify_ < 0 || wake_ < 0) {
        error = std::strerror(errno);
        return false;
    }
    rootWatch_ = ::inotify_add_watch(inotify_, root.c_str(), kFolderMask);
    if (rootWatch_ < 0) {
        error = std::strerror(errno);
        return false;
    }
    folders_[rootWatch_] = root;
    bool ignored = false;
    // The root is added a second time here, but inotify returns the same number for a folder it
    // already watches, so rootWatch_ stays valid. Files present at the start are no change, hence
    // false.
    watchTree(root, false, ignored);
    return true;
}

void TreeChangeNotifier::watchTree(const std::string& path, bool countFiles, bool& changed) {
    // The watch comes before the listing: a file made in between is then seen by the scan, by an
    // event or by both, whereas the other order could miss it. For a folder renamed within the
    // tree the old number comes back, and the map entry below takes the new path.
    int watch = ::inotify_add_watch(inotify_, path.c_str(), kFolderMask);
    // A folder that vanished meanwhile, or the system's watch limit: the rest of the tree is still served.
    if (watch < 0) return;
    folders_[watch] = path;
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) return;
    std::vector<std::string> subfolders;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        std::string child = path + "/" + entry->d_name;
        // Some file systems leave d_type unknown, and only then is the extra lstat made. A
        // symbolic link is no folder here, so it counts as a file and is not descended into.
        const bool folder = entry->d_type == DT_DIR || (entry->d_type == DT_UNKNOWN && isFolder(child));
        if (folder) {
            subfolders.push_back(std::move(child));
        } else if (countFiles) {
            changed = true;
        }
    }
    ::closedir(dir);
    // Recursion waits until the directory is closed, so one directory stream at most is open
    // however deep the tree goes.
    for (const std::string& subfolder : subfolders) watchTree(subfolder, countFiles, changed);
}

TreeChangeNotifier::Wait TreeChangeNotifier::waitForChange() {
    for (;;) {
        pollfd fds[2] = {{wake_, POLLIN, 0}, {inotify_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return Wait::Failed;
        }
        // The stop signal is tested first and the eventfd is never read, so it stays readable:
        // stop() wins over queued events, and later waits return Stopped too.
        if (fds[0].revents != 0) return Wait::Stopped;
        if (fds[1].revents == 0) continue;
        Read outcome = readEvents();
        if (outcome == Read::Changed) return Wait::Changed;
        if (outcome == Read::RootGone) return Wait::RootGone;
        if (outcome == Read::Failed) return Wait::Failed;
    }
}

TreeChangeNotifier::Read TreeChangeNotifier::readEvents() {
    alignas(inotify_event) char buffer[64 * 1024];
    bool changed = false;
    for (;;) {
        ssize_t got = ::read(inotify_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        // The descriptor is non-blocking, so EAGAIN means that the queue is empty, which is the
        // normal way out of the loop.
        if (got < 0 && errno == EAGAIN) break;
        if (got <= 0) return Read::Failed;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Records vary in length because the padded name follows the 16-byte header: with len
            // 16 the next one starts 32 bytes on. Stepping on before the event is handled lets
            // every continue below move to the next record.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                // Folders made while the queue was full were never seen: watch the whole tree again.
                changed = true;
                watchTree(folders_[rootWatch_], false, changed);
                continue;
            }
            if (event->wd == rootWatch_ && (event->mask & (IN_DELETE_SELF | IN_IGNORED)))
                return Read::RootGone;
            // The kernel sends IN_IGNORED as the last event of a watch that has ended, so its map
            // entry can go.
            if (event->mask & IN_IGNORED) {
                folders_.erase(event->wd);
                continue;
            }
            auto folder = folders_.find(event->wd);
            if (folder == folders_.end()) continue;
            // A new folder alone is no change, but files found in it are, so an empty one gives
            // Nothing and the wait goes on.
            if (event->mask & IN_ISDIR) {
                if (event->mask & IN_ATTRIB) changed = true;
                if ((event->mask & (IN_CREATE | IN_MOVED_TO)) && event->len > 0) {
                    watchTree(folder->second + "/" + event->name, true, changed);
                }
            } else if (event->mask & kFileChange) {
                changed = true;
            }
        }
    }
    return changed ? Read::Changed : Read::Nothing;
}

bool TreeChangeNotifier::rest(int milliseconds) {
    pollfd wake = {wake_, POLLIN, 0};
    int result;
    do {
        result = ::poll(&wake, 1, milliseconds);
    } while (result < 0 && errno == EINTR);
    // Only an elapsed time gives 0; a pending wake gives 1, and the eventfd is left unread for the
    // next wait to see.
    return result == 0;
}

void TreeChangeNotifier::stop() {
    const uint64_t one = 1;
    // Only a full counter can refuse the write, and then a wake is pending already.
    (void)!::write(wake_, &one, sizeof one);
}

}  // namespace hostos
