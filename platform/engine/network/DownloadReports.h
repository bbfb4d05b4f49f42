// The reports that the downloader's worker thread leaves for the main thread: the latest progress of each
// task (so that a frame sees at most one per task) and the ends of tasks, in the order they happened.
// The worker posts a task's end after its last progress, and the main thread takes both in one batch,
// delivering progress first, so no progress of a task is ever seen after its end.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/engine/network/DownloadTask.h"

namespace cocos2d {
namespace network {

struct DownloadProgress {
    std::shared_ptr<const DownloadTask> task;
    std::int64_t bytesSinceLastReport = 0;
    std::int64_t received = 0;
    std::int64_t expected = 0;
};

struct DownloadEnd {
    std::shared_ptr<const DownloadTask> task;
    bool succeeded = false;
    int errorCode = 0;
    int errorCodeInternal = 0;
    std::string errorText;
    std::vector<unsigned char> data;
};

class DownloadReports {
public:
    struct Batch {
        std::vector<DownloadProgress> progress;  // in the order the tasks were created
        std::vector<DownloadEnd> ends;           // in the order they ended
    };

    // Worker thread. `serial` orders the tasks; a later post for the same serial replaces the pending one,
    // adding up the bytes since the report last taken.
    void postProgress(std::uint64_t serial, const std::shared_ptr<const DownloadTask>& task,
                      std::int64_t chunk, std::int64_t received, std::int64_t expected);
    void postEnd(DownloadEnd end);

    // Main thread: everything posted so far.
    Batch take();

private:
    std::mutex mutex_;
    std::map<std::uint64_t, DownloadProgress> progress_;
    std::vector<DownloadEnd> ends_;
};

}  // namespace network
}  // namespace cocos2d
