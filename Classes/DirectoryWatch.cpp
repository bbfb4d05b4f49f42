// The watcher threads only wait and post; the restart and its 500 ms rule run on the main thread through
// the scheduler's queue, so the time of the last restart needs no lock. A notifier that fails logs and
// ends its own thread; the others go on.
#include "Classes/DirectoryWatch.h"

#include <unistd.h>

#include <atomic>
#include <climits>
#include <memory>
#include <mutex>
#include <thread>

#include "manual/ScriptingCore.h"
#include "platform/engine/Director.h"
#include "platform/engine/FileUtils.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scheduler.h"
#include "platform/os/CodePage.h"
#include "platform/os/Tick.h"
#include "platform/os/TreeChangeNotifier.h"

namespace {

const uint64_t kProcessStart = hostos::monotonicMilliseconds();
// Well below the 500 ms between restarts, so a change is never noticed late enough to matter.
constexpr int kBatchMilliseconds = 50;

struct Watcher {
    std::string path;
    uint64_t generation = 0;
    std::unique_ptr<hostos::TreeChangeNotifier> notifier;
    std::thread thread;
};

struct WatchState {
    std::mutex mutex;
    std::vector<std::unique_ptr<Watcher>> watchers;
    std::atomic<bool> noticeWaiting{false};
    // Moved on by each stop (main thread only), so that a notice posted before it is dropped.
    uint64_t generation = 0;
    std::function<uint64_t()> clock;
    std::function<void()> restart;
    uint64_t lastRestart = 0;  // main thread only
};

WatchState& state() {
    static auto* watchState = new WatchState;
    return *watchState;
}

uint64_t now() {
    WatchState& watch = state();
    return watch.clock ? watch.clock() : hostos::monotonicMilliseconds() - kProcessStart;
}

// The current folder without its last three components; false when it has fewer.
bool baseFolder(std::string& base) {
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof buffer) == nullptr) return false;
    base = buffer;
    for (int i = 0; i < 3; ++i) {
        const size_t slash = base.find_last_of('/');
        if (slash == std::string::npos || base.size() <= 1) return false;
        base.erase(slash);
    }
    return true;
}

std::string under(const std::string& base, const std::string& name) {
    if (name.empty()) return base.empty() ? "/" : base;
    return base + "/" + name;
}

void postNotice(cocos2d::Scheduler* scheduler, uint64_t generation) {
    if (state().noticeWaiting.exchange(true)) return;
    scheduler->performFunctionInCocosThread([generation] {
        WatchState& watch = state();
        if (generation != watch.generation) return;
        watch.noticeWaiting = false;
        reloadOnDirectoryChange();
    });
}

void watchDirectoryThread(Watcher* watcher, cocos2d::Scheduler* scheduler) {
    for (;;) {
        switch (watcher->notifier->waitForChange()) {
            case hostos::TreeChangeNotifier::Wait::Changed:
                postNotice(scheduler, watcher->generation);
                // A burst of changes is read in a few batches rather than woken for one by one.
                if (!watcher->notifier->rest(kBatchMilliseconds)) return;
                break;
            case hostos::TreeChangeNotifier::Wait::Stopped:
                return;
            case hostos::TreeChangeNotifier::Wait::RootGone:
                cocos2d::logText("DirectoryWatch: " + watcher->path + " was removed; no longer watched");
                return;
            case hostos::TreeChangeNotifier::Wait::Failed:
                cocos2d::logText("DirectoryWatch: waiting on " + watcher->path +
                                 " failed; no longer watched");
                return;
        }
    }
}

}  // namespace

void startDirectoryWatch(const std::vector<std::string>& watchedNames,
                         const std::vector<std::string>& searchNames) {
    std::string base;
    if (!baseFolder(base)) {
        cocos2d::logText(
            "DirectoryWatch: the current folder has fewer than three folders above it; nothing watched");
        return;
    }
    cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    for (const std::string& name : searchNames) files->addSearchPath(under(base, name), true);
    cocos2d::Scheduler* scheduler = cocos2d::Director::getInstance()->getScheduler();
    WatchState& watch = state();
    std::lock_guard<std::mutex> lock(watch.mutex);
    for (const std::string& name : watchedNames) {
        auto watcher = std::make_unique<Watcher>();
        watcher->path = under(base, name);
        watcher->generation = watch.generation;
        watcher->notifier = std::make_unique<hostos::TreeChangeNotifier>();
        std::string error;
        if (!watcher->notifier->open(watcher->path, error)) {
            cocos2d::logText("DirectoryWatch: cannot watch " + watcher->path + ": " + error);
            continue;
        }
        watcher->thread = std::thread(watchDirectoryThread, watcher.get(), scheduler);
        watch.watchers.push_back(std::move(watcher));
    }
}

void stopDirectoryWatch() {
    WatchState& watch = state();
    std::lock_guard<std::mutex> lock(watch.mutex);
    for (auto& watcher : watch.watchers) watcher->notifier->stop();
    for (auto& watcher : watch.watchers) watcher->thread.join();
    watch.watchers.clear();
    // A notice still queued runs later and does nothing; new watchers may post again.
    ++watch.generation;
    watch.noticeWaiting = false;
}

void reloadOnDirectoryChange() {
    WatchState& watch = state();
    if (now() - watch.lastRestart <= 500) return;
    watch.lastRestart = now();
    if (watch.restart) {
        watch.restart();
    } else {
        getScriptHost()->requestRestart();
    }
}

void setDirectoryWatchClock(std::function<uint64_t()> clock) {
    state().clock = std::move(clock);
    state().lastRestart = 0;
}

void setDirectoryWatchRestart(std::function<void()> restart) {
    state().restart = std::move(restart);
    state().lastRestart = 0;
}

bool wideToOemCodePage(std::u16string_view text, std::string& out) {
    (void)hostos::utf16ToSystemCodePage(text, out);
    return !out.empty();
}
