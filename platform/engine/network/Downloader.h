// The engine's file downloader: transfers over http and https into memory, on one worker thread, with
// their reports handed to the handlers on the main thread by a per-frame update of its own. A frame
// delivers at most one progress report per task, then the ends (those left over from the previous frame
// first, within a time budget); no handler runs inside
// createDownloadDataTask (a task that cannot start fails at a later frame), none after a task's end and
// none after the downloader is destroyed, also when a handler destroys it. Destruction stops every
// transfer at once and joins the worker.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/network/DownloadTask.h"
#include "platform/engine/network/DownloaderSettings.h"

namespace cocos2d {

class Scheduler;

namespace network {

class DownloadReports;
class DownloadWorker;
struct DownloadEnd;

class Downloader {
public:
    // The director's scheduler runs the deliveries.
    Downloader();
    // Tests pass their own scheduler (null: the director's).
    explicit Downloader(const DownloaderSettings& settings, Scheduler* scheduler = nullptr);
    ~Downloader();
    Downloader(const Downloader&) = delete;
    Downloader& operator=(const Downloader&) = delete;

    // Starts a transfer of srcUrl into memory. The task stays alive until its end has been reported.
    std::shared_ptr<const DownloadTask> createDownloadDataTask(const std::string& srcUrl,
                                                               const std::string& identifier = "");

    // (task, bytes since the last report, bytes received so far, bytes expected or 0 when unknown).
    std::function<void(const DownloadTask& task, std::int64_t bytesReceived, std::int64_t totalBytesReceived,
                       std::int64_t totalBytesExpected)>
        taskProgressCallback;
    // The body, which the handler may take.
    std::function<void(const DownloadTask& task, std::vector<unsigned char>& data)> dataTaskSuccessCallback;
    // (task, error code, the same code or libcurl's result, text): the code is libcurl's result with its
    // text, or a final HTTP status other than 2xx with "HTTP <status>".
    std::function<void(const DownloadTask& task, int errorCode, int errorCodeInternal,
                       const std::string& errorText)>
        taskErrorCallback;

private:
    void deliverReports();
    void failLater(const std::shared_ptr<const DownloadTask>& task, int code, const std::string& text);

    Scheduler* scheduler_;
    const long endDeliveryBudgetMilliseconds_;
    std::unique_ptr<DownloadReports> reports_;
    std::unique_ptr<DownloadWorker> worker_;
    bool workerStarted_ = false;
    std::uint64_t nextSerial_ = 1;
    // Tasks refused on the main thread: made ready at one frame, delivered at the next.
    std::vector<DownloadEnd> refused_;
    std::vector<DownloadEnd> refusedReady_;
    // Ends that the previous frame's budget left over, oldest first.
    std::vector<DownloadEnd> carriedEnds_;
    // Cleared by the destructor, so that a delivery whose handler destroyed the downloader stops at once.
    std::shared_ptr<bool> alive_;
};

}  // namespace network
}  // namespace cocos2d
