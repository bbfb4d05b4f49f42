// The main-thread side of the engine downloader (see Downloader.h): task creation and the per-frame
// delivery of the worker's reports.
#include "platform/engine/network/Downloader.h"

#include <curl/curl.h>

#include <chrono>
#include <iterator>
#include <utility>

#include "platform/engine/Director.h"
#include "platform/engine/Scheduler.h"
#include "platform/engine/network/DownloadReports.h"
#include "platform/engine/network/DownloadWorker.h"

namespace cocos2d {
namespace network {

Downloader::Downloader() : Downloader(DownloaderSettings{}) {}

Downloader::Downloader(const DownloaderSettings& settings, Scheduler* scheduler)
    : scheduler_(scheduler != nullptr ? scheduler : Director::getInstance()->getScheduler()),
      endDeliveryBudgetMilliseconds_(settings.endDeliveryBudgetMilliseconds),
      reports_(std::make_unique<DownloadReports>()),
      alive_(std::make_shared<bool>(true)) {
    worker_ = std::make_unique<DownloadWorker>(settings, *reports_);
    workerStarted_ = worker_->start();
    scheduler_->scheduleUpdate(this, 0, false, [this](float) { deliverReports(); });
}

Downloader::~Downloader() {
    *alive_ = false;
    scheduler_->unscheduleUpdate(this);
    worker_->stop();
}

std::shared_ptr<const DownloadTask> Downloader::createDownloadDataTask(const std::string& srcUrl,
                                                                       const std::string& identifier) {
    auto task = std::make_shared<const DownloadTask>(srcUrl, identifier);
    if (!workerStarted_) {
        failLater(task, CURLE_FAILED_INIT, curl_easy_strerror(CURLE_FAILED_INIT));
    } else if (srcUrl.find('\0') != std::string::npos) {
        // libcurl would read the URL only up to the NUL, which is another URL.
        failLater(task, CURLE_URL_MALFORMAT, curl_easy_strerror(CURLE_URL_MALFORMAT));
    } else {
        worker_->add(task, nextSerial_++);
    }
    return task;
}

void Downloader::failLater(const std::shared_ptr<const DownloadTask>& task, int code, const std::string& text) {
    DownloadEnd end;
    end.task = task;
    end.errorCode = end.errorCodeInternal = code;
    end.errorText = text;
    refused_.push_back(std::move(end));
}

void Downloader::deliverReports() {
    DownloadReports::Batch batch = reports_->take();
    std::vector<DownloadEnd> ends = std::move(carriedEnds_);
    carriedEnds_.clear();
    for (DownloadEnd& end : batch.ends) ends.push_back(std::move(end));
    for (DownloadEnd& end : refusedReady_) ends.push_back(std::move(end));
    refusedReady_ = std::move(refused_);
    refused_.clear();

    // Handlers run copies of the callbacks (a handler may replace them) and the delivery stops as soon as
    // a handler destroyed the downloader: after that, nothing of `this` is touched.
    const std::shared_ptr<bool> alive = alive_;
    for (const DownloadProgress& progress : batch.progress) {
        auto handler = taskProgressCallback;
        if (handler) handler(*progress.task, progress.bytesSinceLastReport, progress.received, progress.expected);
        if (!*alive) return;
    }
    const auto budgetEnd = std::chrono::steady_clock::now() +
                           std::chrono::milliseconds(endDeliveryBudgetMilliseconds_);
    for (size_t i = 0; i < ends.size(); ++i) {
        // At least one end per frame, so that every end is delivered however slow its handler.
        if (i > 0 && std::chrono::steady_clock::now() >= budgetEnd) {
            carriedEnds_.assign(std::make_move_iterator(ends.begin() + i), std::make_move_iterator(ends.end()));
            return;
        }
        DownloadEnd& end = ends[i];
        if (end.succeeded) {
            auto handler = dataTaskSuccessCallback;
            if (handler) handler(*end.task, end.data);
        } else {
            auto handler = taskErrorCallback;
            if (handler) handler(*end.task, end.errorCode, end.errorCodeInternal, end.errorText);
        }
        if (!*alive) return;
    }
}

}  // namespace network
}  // namespace cocos2d
