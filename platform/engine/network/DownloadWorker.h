// The downloader's one worker thread: a libcurl multi handle that runs up to the set number of transfers
// at a time (the rest wait in order), keeps each body in memory and posts progress and ends to the
// report queue. stop() ends every transfer at once, without reports, and joins the thread; it is idempotent
// and also runs at process exit for a worker that nobody stopped.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/engine/network/DownloadReports.h"
#include "platform/engine/network/DownloadTask.h"
#include "platform/engine/network/DownloaderSettings.h"

namespace cocos2d {
namespace network {

class DownloadWorker {
public:
    DownloadWorker(const DownloaderSettings& settings, DownloadReports& reports);
    ~DownloadWorker();
    DownloadWorker(const DownloadWorker&) = delete;
    DownloadWorker& operator=(const DownloadWorker&) = delete;

    // False when libcurl or the thread could not be set up; the worker then takes no tasks.
    bool start();
    // Any thread. The task's reports carry `serial`.
    void add(std::shared_ptr<const DownloadTask> task, std::uint64_t serial);
    void stop();

private:
    struct Transfer;
    struct Job {
        std::shared_ptr<const DownloadTask> task;
        std::uint64_t serial;
    };

    void run();
    void startTransfer(Job job);
    void finishTransfer(Transfer* transfer, int result);
    void abandonTransfers();

    const DownloaderSettings settings_;
    DownloadReports& reports_;
    void* multi_ = nullptr;  // CURLM*, kept out of this header

    std::mutex mutex_;  // guards incoming_ and stopping_
    std::deque<Job> incoming_;
    bool stopping_ = false;

    std::mutex stopMutex_;  // one stop at a time (the owner's and the exit handler's)
    std::thread thread_;
    int exitStopId_ = 0;

    // Worker thread only.
    std::deque<Job> waiting_;
    std::deque<std::unique_ptr<Transfer>> active_;
};

}  // namespace network
}  // namespace cocos2d
