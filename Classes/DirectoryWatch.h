// The directory watcher: restarts the script host when files change under watched folders, at most once
// per 500 ms. It puts search folders in front of the engine's search paths and starts one thread per
// watched folder, which sleeps until something in its tree changes and then posts one notice to the main
// thread (one notice waits at most, however many changes come). Nothing in the program starts it.
//
// Folder names are taken relative to the base folder: the current folder with its last three components
// removed. With fewer than three components above the root there is no base folder: the watcher logs
// that and starts nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Adds base/<name> (base itself for an empty name) of every search name to the front of the search paths,
// in list order, so the last ends up first; then starts a thread on base/<name> of every watched name. A
// folder that cannot be watched is logged and gets no thread.
void startDirectoryWatch(const std::vector<std::string>& watchedNames,
                         const std::vector<std::string>& searchNames);

// Wakes and joins every watcher thread; a notice still waiting is dropped. Call on the main thread.
void stopDirectoryWatch();

// Runs on the main thread for each notice: restarts the script host when more than 500 ms have passed
// since the last restart (the first 500 ms of the process count as just after one).
void reloadOnDirectoryChange();

// Test seams: the millisecond clock (default: monotonic, from process start) and the restart (default:
// the script host's requestRestart). An empty function restores the default; the time of the last
// restart goes back to 0.
void setDirectoryWatchClock(std::function<uint64_t()> clock);
void setDirectoryWatchRestart(std::function<void()> restart);

// UTF-16 to the OEM code page (the system code page here); false when the result is empty.
bool wideToOemCodePage(std::u16string_view text, std::string& out);
