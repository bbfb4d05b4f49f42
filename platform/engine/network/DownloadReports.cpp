// The worker-to-main-thread report queue (see DownloadReports.h).
#include "platform/engine/network/DownloadReports.h"

#include <utility>

namespace cocos2d {
namespace network {

void DownloadReports::postProgress(std::uint64_t serial, const std::shared_ptr<const DownloadTask>& task,
                                   std::int64_t chunk, std::int64_t received, std::int64_t expected) {
    std::lock_guard<std::mutex> lock(mutex_);
    DownloadProgress& pending = progress_[serial];
    if (!pending.task) pending.task = task;
    // Chunks add up while the totals are overwritten: posts of 100 and then 50 bytes before a take
    // leave 150 here, with received as the second post gave it.
    pending.bytesSinceLastReport += chunk;
    pending.received = received;
    pending.expected = expected;
}

void DownloadReports::postEnd(DownloadEnd end) {
    std::lock_guard<std::mutex> lock(mutex_);
    ends_.push_back(std::move(end));
}

DownloadReports::Batch DownloadReports::take() {
    Batch batch;
    std::map<std::uint64_t, DownloadProgress> progress;
    {
        // Both queues are swapped under one lock, so an end is never taken while its task's
        // earlier progress stays behind.
        std::lock_guard<std::mutex> lock(mutex_);
        progress.swap(progress_);
        batch.ends.swap(ends_);
    }
    batch.progress.reserve(progress.size());
    // The map iterates by ascending serial, which gives the batch its order.
    for (auto& entry : progress) batch.progress.push_back(std::move(entry.second));
    return batch;
}

}  // namespace network
}  // namespace cocos2d
