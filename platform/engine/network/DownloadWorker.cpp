// The worker thread on a libcurl multi handle (see DownloadWorker.h).
//
// Easy to get wrong: an easy handle is removed from the multi handle only outside libcurl's callbacks (a
// callback ends its transfer through its return value), and the multi handle is cleaned up only after the
// thread has been joined. A failed HTTP status ends the transfer at its first body byte, so an error page
// is never kept in memory.
#include "platform/engine/network/DownloadWorker.h"

#include <curl/curl.h>
#include <sys/mman.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

#include "platform/engine/network/CurlProcess.h"
#include "platform/os/TlsSettings.h"

namespace cocos2d {
namespace network {

struct DownloadWorker::Transfer {
    DownloadWorker* worker = nullptr;
    std::shared_ptr<const DownloadTask> task;
    std::uint64_t serial = 0;
    CURL* easy = nullptr;
    std::vector<unsigned char> body;
    bool responseChecked = false;
    long failedStatus = 0;  // a non-2xx status seen at the first body byte
    bool tooLarge = false;
    std::int64_t expected = 0;
    std::int64_t reported = 0;
    char errorText[CURL_ERROR_SIZE] = {};
};

namespace {

CURLM* multiOf(void* multi) { return static_cast<CURLM*>(multi); }

bool isSuccessStatus(long status) { return status >= 200 && status <= 299; }

bool startsWithHttps(const std::string& url) {
    static const char kScheme[] = "https://";
    if (url.size() < sizeof(kScheme) - 1) return false;
    for (size_t i = 0; i < sizeof(kScheme) - 1; ++i) {
        if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) return false;
    }
    return true;
}

// A large body's buffer goes on transparent huge pages where the system offers them: filling it then
// faults once per 2 MiB instead of once per page, which is most of the worker's time on a fast link, and
// releasing it after the save costs the main thread almost nothing. Only the buffer's whole 2 MiB blocks
// are advised; a system without huge pages ignores the advice.
void adviseHugePages(std::vector<unsigned char>& body) {
    constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
    if (body.capacity() < 2 * kHugePage) return;
    const auto begin = reinterpret_cast<std::uintptr_t>(body.data());
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (begin + body.capacity()) & ~(kHugePage - 1);
    if (last > first) (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace

DownloadWorker::DownloadWorker(const DownloaderSettings& settings, DownloadReports& reports)
    : settings_(settings), reports_(reports) {}

DownloadWorker::~DownloadWorker() {
    stop();
    if (exitStopId_ != 0) removeExitStop(exitStopId_);
}

bool DownloadWorker::start() {
    if (!ensureCurlInitialised()) return false;
    CURLM* multi = curl_multi_init();
    if (multi == nullptr) return false;
    const long slots = std::max(1L, static_cast<long>(settings_.maxConcurrentTransfers));
    curl_multi_setopt(multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, slots);
    curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, slots);
    multi_ = multi;
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        curl_multi_cleanup(multi);
        multi_ = nullptr;
        return false;
    }
    exitStopId_ = addExitStop([this] { stop(); });
    return true;
}

void DownloadWorker::add(std::shared_ptr<const DownloadTask> task, std::uint64_t serial) {
    // The wake-up happens under the lock, so that a stop (which cleans the multi handle up after taking
    // the lock) never races it.
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_ || multi_ == nullptr) return;
    incoming_.push_back(Job{std::move(task), serial});
    curl_multi_wakeup(multiOf(multi_));
}

void DownloadWorker::stop() {
    std::lock_guard<std::mutex> stopLock(stopMutex_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) return;
        stopping_ = true;
    }
    if (multi_ == nullptr) return;
    curl_multi_wakeup(multiOf(multi_));
    if (thread_.joinable()) thread_.join();
    curl_multi_cleanup(multiOf(multi_));
}

void DownloadWorker::run() {
    CURLM* multi = multiOf(multi_);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) break;
            while (!incoming_.empty()) {
                waiting_.push_back(std::move(incoming_.front()));
                incoming_.pop_front();
            }
        }
        const size_t slots = std::max(1u, settings_.maxConcurrentTransfers);
        while (active_.size() < slots && !waiting_.empty()) {
            Job job = std::move(waiting_.front());
            waiting_.pop_front();
            startTransfer(std::move(job));
        }

        int running = 0;
        curl_multi_perform(multi, &running);
        bool ended = false;
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            Transfer* transfer = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
            finishTransfer(transfer, message->data.result);
            ended = true;
        }
        // A freed slot starts the next waiting task at once.
        if (ended && !waiting_.empty()) continue;
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    abandonTransfers();
}

void DownloadWorker::startTransfer(Job job) {
    auto transfer = std::make_unique<Transfer>();
    transfer->worker = this;
    transfer->task = std::move(job.task);
    transfer->serial = job.serial;
    CURL* easy = curl_easy_init();
    if (easy == nullptr) {
        DownloadEnd end;
        end.task = transfer->task;
        end.errorCode = end.errorCodeInternal = CURLE_FAILED_INIT;
        end.errorText = curl_easy_strerror(CURLE_FAILED_INIT);
        reports_.postEnd(std::move(end));
        return;
    }
    transfer->easy = easy;
    const std::string& url = transfer->task->requestURL;

    auto onBody = +[](char* data, size_t size, size_t count, void* user) -> size_t {
        auto* t = static_cast<Transfer*>(user);
        const size_t length = size * count;
        const std::int64_t limit = t->worker->settings_.maxBodyBytes;
        if (!t->responseChecked) {
            t->responseChecked = true;
            long status = 0;
            curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
            if (!isSuccessStatus(status)) {
                t->failedStatus = status;
                return 0;
            }
            curl_off_t contentLength = -1;
            curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &contentLength);
            if (contentLength > 0) {
                t->expected = contentLength;
                // The length only sizes the buffer, and no further than the limit.
                t->body.reserve(static_cast<size_t>(std::min<std::int64_t>(contentLength, limit)));
                adviseHugePages(t->body);
            }
        }
        if (static_cast<std::int64_t>(t->body.size()) + static_cast<std::int64_t>(length) > limit) {
            t->tooLarge = true;
            return 0;
        }
        // As unsigned bytes, so that the copy is one block move rather than a conversion per byte.
        const auto* bytes = reinterpret_cast<const unsigned char*>(data);
        t->body.insert(t->body.end(), bytes, bytes + length);
        const auto received = static_cast<std::int64_t>(t->body.size());
        t->worker->reports_.postProgress(t->serial, t->task, received - t->reported, received, t->expected);
        t->reported = received;
        return length;
    };

    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorText);
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect never leaves TLS once the transfer started on it.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, startsWithHttps(url) ? "https" : "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, settings_.maxRedirects);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, settings_.connectTimeoutSeconds);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, settings_.stallTimeoutSeconds);
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings_.maxBodyBytes));
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 256L * 1024);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    const std::string caFile = hostos::tlsCaFile();
    if (!caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());

    const CURLMcode added = curl_multi_add_handle(multiOf(multi_), easy);
    if (added != CURLM_OK) {
        DownloadEnd end;
        end.task = transfer->task;
        end.errorCode = end.errorCodeInternal = CURLE_FAILED_INIT;
        end.errorText = curl_multi_strerror(added);
        curl_easy_cleanup(easy);
        reports_.postEnd(std::move(end));
        return;
    }
    active_.push_back(std::move(transfer));
}

void DownloadWorker::finishTransfer(Transfer* transfer, int resultCode) {
    const auto result = static_cast<CURLcode>(resultCode);
    DownloadEnd end;
    end.task = transfer->task;
    long status = 0;
    curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
    if (transfer->tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
        end.errorCode = CURLE_FILESIZE_EXCEEDED;
        end.errorText = curl_easy_strerror(CURLE_FILESIZE_EXCEEDED);
    } else if (transfer->failedStatus != 0 || (result == CURLE_OK && !isSuccessStatus(status))) {
        end.errorCode = transfer->failedStatus != 0 ? static_cast<int>(transfer->failedStatus)
                                                    : static_cast<int>(status);
        end.errorText = "HTTP " + std::to_string(end.errorCode);
    } else if (result != CURLE_OK) {
        end.errorCode = result;
        end.errorText = transfer->errorText[0] != '\0' ? transfer->errorText : curl_easy_strerror(result);
    } else {
        end.succeeded = true;
        end.data = std::move(transfer->body);
    }
    end.errorCodeInternal = end.succeeded ? 0 : (result != CURLE_OK ? result : end.errorCode);

    curl_multi_remove_handle(multiOf(multi_), transfer->easy);
    curl_easy_cleanup(transfer->easy);
    transfer->easy = nullptr;
    auto found = std::find_if(active_.begin(), active_.end(),
                              [transfer](const std::unique_ptr<Transfer>& t) { return t.get() == transfer; });
    std::unique_ptr<Transfer> owned;
    if (found != active_.end()) {
        owned = std::move(*found);
        active_.erase(found);
    }
    reports_.postEnd(std::move(end));
}

void DownloadWorker::abandonTransfers() {
    for (auto& transfer : active_) {
        curl_multi_remove_handle(multiOf(multi_), transfer->easy);
        curl_easy_cleanup(transfer->easy);
    }
    active_.clear();
    waiting_.clear();
}

}  // namespace network
}  // namespace cocos2d
