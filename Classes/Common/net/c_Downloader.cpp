// The downloader behind "c_Downloader" (see c_Downloader.h).
#include "Classes/Common/net/c_Downloader.h"

#include <charconv>
#include <limits>
#include <utility>

#include "platform/engine/network/Downloader.h"

// Carries each download from its URL to its callables by way of a text identifier. download files
// the callables under a key and gives the engine the id in decimal; each report parses that text
// back to the key and looks the callables up. Success and error reports meet in finish, while
// progress reports leave the entries in place. Callables run inside runCallable, whose counter
// lets destroyInstance decide between deleting at once and deferring.
c_Downloader* c_Downloader::instance_ = nullptr;

namespace {

// Keeps the low 32 bits, so an id cut to 32 bits by a caller still finds its download: 4294967295
// and -1 both give key -1.
std::int32_t keyOfId(std::int64_t id) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(id)); }

}  // namespace

c_Downloader* c_Downloader::getInstance() {
    if (instance_ == nullptr) instance_ = new c_Downloader();
    return instance_;
}

void c_Downloader::destroyInstance() {
    c_Downloader* instance = instance_;
    if (instance == nullptr) return;
    instance_ = nullptr;
    // A count above zero means runCallable is still on the stack and will touch members after its
    // callable returns.
    if (instance->callablesRunning_ > 0) {
        instance->forgotten_ = true;  // freed by runCallable once the running callable has returned
    } else {
        delete instance;
    }
}

c_Downloader::c_Downloader() : engineDownloader(std::make_unique<cocos2d::network::Downloader>()) {
    // The three hooks hold a plain this; the engine downloader that stores them is itself a member
    // of this instance.
    engineDownloader->taskProgressCallback = [this](const cocos2d::network::DownloadTask& task, std::int64_t chunk,
                                                    std::int64_t received, std::int64_t expected) {
        onTaskProgress(task, chunk, received, expected);
    };
    engineDownloader->dataTaskSuccessCallback = [this](const cocos2d::network::DownloadTask& task,
                                                       std::vector<unsigned char>& data) {
        onDataTaskSuccess(task, data);
    };
    engineDownloader->taskErrorCallback = [this](const cocos2d::network::DownloadTask& task, int code,
                                                 int internalCode, const std::string& text) {
        onTaskError(task, code, internalCode, text);
    };
}

// Defined here because the unique_ptr member needs the complete Downloader type, which the header
// only declares.
c_Downloader::~c_Downloader() = default;

std::int64_t c_Downloader::download(const std::string& url, const DownloadCompleteCallback& onComplete,
                                    const DownloadProgressCallback& onProgress) {
    const std::int64_t id = ++lastId;
    const std::int32_t key = keyOfId(id);
    // Stored before the task is made, so that every report finds them.
    completionCallbacks[key] = onComplete;
    if (onProgress) {
        progressCallbacks[key] = onProgress;
    } else {
        // Keys repeat after 2^32 ids, so an older callable under this key must not receive the new
        // download's progress.
        progressCallbacks.erase(key);
    }
    engineDownloader->createDownloadDataTask(url, std::to_string(id));
    return id;
}

// Drops only the stored callables; the engine's task is not told, and its later reports find no
// entry and end there.
void c_Downloader::cancel(std::int64_t id) {
    const std::int32_t key = keyOfId(id);
    completionCallbacks.erase(key);
    progressCallbacks.erase(key);
}

void c_Downloader::cancelAll() {
    completionCallbacks.clear();
    progressCallbacks.clear();
}

std::int32_t c_Downloader::progressPercent(std::int64_t received, std::int64_t expected) {
    if (expected <= 0 || received <= 0) return 0;
    // In 128 bits the product cannot overflow and the quotient is the exact floor (a double would make
    // 29 of 100 into 28.999...).
    const __int128 percent = static_cast<__int128>(received) * 100 / expected;
    // Reached when far more arrives than was expected: 3000000000 of 100 bytes gives 3000000000
    // percent, returned as 2147483647.
    if (percent > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(percent);
}

bool c_Downloader::keyOfIdentifier(const std::string& identifier, std::int32_t* key) {
    std::int64_t id = 0;
    const char* end = identifier.data() + identifier.size();
    const auto parsed = std::from_chars(identifier.data(), end, id);
    // The whole text must be one number: "12x" parses as 12 but stops before the end, and a value
    // beyond 64 bits sets ec. On failure key is left untouched.
    if (parsed.ec != std::errc() || parsed.ptr != end || identifier.empty()) return false;
    *key = keyOfId(id);
    return true;
}

template <class Call>
void c_Downloader::runCallable(Call&& call) {
    // A counter rather than a flag, since a callable may lead to another one; only the outermost
    // return may free the instance. As that can happen here, callers must not touch members
    // afterwards.
    ++callablesRunning_;
    call();
    --callablesRunning_;
    if (forgotten_ && callablesRunning_ == 0) delete this;
}

void c_Downloader::onTaskProgress(const cocos2d::network::DownloadTask& task, std::int64_t,
                                  std::int64_t totalBytesReceived, std::int64_t totalBytesExpected) {
    std::int32_t key = 0;
    if (forgotten_ || !keyOfIdentifier(task.identifier, &key)) return;
    auto found = progressCallbacks.find(key);
    if (found == progressCallbacks.end() || !found->second) return;
    // A copy: the callable may cancel its download (and so release the stored one) while it runs.
    DownloadProgressCallback callable = found->second;
    const std::int32_t percent = progressPercent(totalBytesReceived, totalBytesExpected);
    runCallable([&] { callable(percent, totalBytesReceived, totalBytesExpected); });
}

void c_Downloader::onDataTaskSuccess(const cocos2d::network::DownloadTask& task, std::vector<unsigned char>& data) {
    std::int32_t key = 0;
    if (forgotten_ || !keyOfIdentifier(task.identifier, &key)) return;
    downloader::DownloadInfo info(key, true, task.requestURL);
    info.setData(&data);
    finish(info);
}

void c_Downloader::onTaskError(const cocos2d::network::DownloadTask& task, int errorCode, int,
                               const std::string& errorText) {
    std::int32_t key = 0;
    if (forgotten_ || !keyOfIdentifier(task.identifier, &key)) return;
    downloader::DownloadInfo info(key, false, task.requestURL);
    info.setFailure(errorCode, errorText);
    finish(info);
}

void c_Downloader::finish(downloader::DownloadInfo& info) {
    // The download's entries go before its completion runs: a cancel from inside it, or a second end
    // report, finds nothing.
    progressCallbacks.erase(info.id());
    auto found = completionCallbacks.find(info.id());
    if (found == completionCallbacks.end()) return;
    // Moved out first because the erase destroys the stored function; no further report needs it,
    // unlike the progress callable.
    DownloadCompleteCallback callable = std::move(found->second);
    completionCallbacks.erase(found);
    if (!callable) return;
    runCallable([&] { callable(info); });
}
