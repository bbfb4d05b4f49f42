// Change notification over a whole directory tree, on inotify: one watch per folder, folders made later
// are watched as they appear, and a full event queue counts as a change (what it dropped is unknown).
// Reported are what the program's watcher asks for: files created, deleted or renamed, attributes changed,
// contents written. Folders appearing or vanishing are tracked, not reported.
//
// Easy to get wrong: a folder made inside the tree may already hold files by the time its watch is added,
// so each new folder is scanned and what it holds counts as a change. stop() is the only call that may come
// from another thread.
#pragma once

#include <string>
#include <unordered_map>

namespace hostos {

class TreeChangeNotifier {
  public:
    enum class Wait { Changed, Stopped, RootGone, Failed };

    TreeChangeNotifier();
    ~TreeChangeNotifier();
    TreeChangeNotifier(const TreeChangeNotifier&) = delete;
    TreeChangeNotifier& operator=(const TreeChangeNotifier&) = delete;

    // Watches root and every folder under it (links are not followed). False when root cannot be watched
    // (missing, not a folder, or no notifier); `error` then holds the system's reason.
    [[nodiscard]] bool open(const std::string& root, std::string& error);

    // Blocks without using the processor until the tree changes (Changed), stop() is called (Stopped),
    // root is removed (RootGone), or reading fails (Failed).
    Wait waitForChange();

    // Sleeps for the given time without reading events (they queue up and are read together next time);
    // false, at once, when stop() is or was called.
    bool rest(int milliseconds);

    // Wakes waitForChange, which then and afterwards returns Stopped. Safe from any thread.
    void stop();

  private:
    enum class Read { Nothing, Changed, RootGone, Failed };

    void watchTree(const std::string& path, bool countFiles, bool& changed);
    // Drains the queued events.
    Read readEvents();

    int inotify_ = -1;
    int wake_ = -1;
    int rootWatch_ = -1;
    std::unordered_map<int, std::string> folders_;
};

}  // namespace hostos
