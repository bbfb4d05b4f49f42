// The native side of the script object "c_Downloader": one instance at a time hands URLs to the engine's
// downloader, numbers each download with a 64-bit id (its key is the low 32 bits) and turns the engine's
// reports into calls of the two callables stored for the download: progress as a whole percent with the
// byte counts, the end as one DownloadInfo. Everything runs on the main thread.
//
// A download's entries go once it has ended or been cancelled, so a finished download keeps nothing alive.
// destroyInstance from inside one of the callables forgets the instance at once (the next getInstance
// builds a new one, ids from 1) and frees it when the running handler returns, calling nothing more.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Common/net/DownloadInfo.h"

namespace cocos2d {
namespace network {
class DownloadTask;
class Downloader;
}  // namespace network
}  // namespace cocos2d

class c_Downloader {
  public:
    using DownloadCompleteCallback = std::function<void(downloader::DownloadInfo&)>;
    // (percent, bytes received so far, bytes expected); may be empty.
    using DownloadProgressCallback = std::function<void(std::int32_t, std::int64_t, std::int64_t)>;

    static c_Downloader* getInstance();
    static bool hasInstance() { return instance_ != nullptr; }
    static void destroyInstance();

    std::int64_t download(const std::string& url, const DownloadCompleteCallback& onComplete,
                          const DownloadProgressCallback& onProgress);
    void cancel(std::int64_t id);
    // Cancels every running download (the script runtime that started them is going away).
    void cancelAll();

    // The engine downloader's reports; public so that tests can hand in made-up tasks.
    void onTaskProgress(const cocos2d::network::DownloadTask& task, std::int64_t bytesReceived,
                        std::int64_t totalBytesReceived, std::int64_t totalBytesExpected);
    void onDataTaskSuccess(const cocos2d::network::DownloadTask& task, std::vector<unsigned char>& data);
    void onTaskError(const cocos2d::network::DownloadTask& task, int errorCode, int errorCodeInternal,
                     const std::string& errorText);

    // floor(received / expected * 100) computed exactly; 0 when nothing is expected (expected <= 0) or
    // nothing received, saturated at the 32-bit limit.
    static std::int32_t progressPercent(std::int64_t received, std::int64_t expected);
    // The key named by a task's identifier (the decimal id); false for a text that is not one.
    static bool keyOfIdentifier(const std::string& identifier, std::int32_t* key);

  private:
    c_Downloader();
    ~c_Downloader();
    c_Downloader(const c_Downloader&) = delete;
    c_Downloader& operator=(const c_Downloader&) = delete;

    void finish(downloader::DownloadInfo& info);
    // Runs a callable; frees the instance afterwards when it was destroyed meanwhile (see the file comment).
    template <class Call>
    void runCallable(Call&& call);

    static c_Downloader* instance_;

    // Declared in this order so that destruction releases the progress callables first, then stops the
    // engine downloader, then releases the completion callables.
    std::int64_t lastId = 0;
    std::map<std::int32_t, DownloadCompleteCallback> completionCallbacks;
    std::unique_ptr<cocos2d::network::Downloader> engineDownloader;
    std::map<std::int32_t, DownloadProgressCallback> progressCallbacks;

    int callablesRunning_ = 0;
    bool forgotten_ = false;
};
