// The transfer's state machine. A transfer ends in exactly one place (EndTransfer or ReleaseHandle), which
// hands the easy handle to the manager; a libcurl callback that finds its handle no longer belonging to
// this object (the transfer ended or was replaced while script code ran) returns the value that makes
// libcurl stop, so nothing of an ended transfer reaches the scripts.
#include "Classes/Common/net/HttpClient.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "Classes/Common/net/HttpManager.h"
#include "Classes/Common/net/HttpStatusTexts.h"
#include "Classes/Common/util/PathUtility.h"
#include "Classes/Common/util/TextConversion.h"
#include "Classes/Common/util/TextUtility.h"
#include "platform/os/Tick.h"
#include "platform/os/TlsSettings.h"

namespace {

constexpr const char kBoundary[] = "---4bdef3f5944cd7429f0850637418e68b";
constexpr const char kWriteFailed[] = "写入文件失败！";
constexpr long kReceiveBufferBytes = 256 * 1024;
constexpr std::string_view kBlanks = "\t\n\r ";

CHttpClient::TickSource& tickSource() {
    static CHttpClient::TickSource source = nullptr;
    return source;
}

uint32_t tick() { return tickSource() != nullptr ? tickSource()() : hostos::GetTickCount(); }

std::string fileCreationFailed(const std::string& path) { return "创建文件[" + path + "]失败！"; }

int32_t clampedSize(uint64_t bytes) {
    return static_cast<int32_t>(std::min<uint64_t>(bytes, std::numeric_limits<int32_t>::max()));
}

// What makes libcurl stop a transfer from a header or write callback: any count but the one given.
size_t stopCount(size_t given) { return given == 0 ? 1 : 0; }

std::string trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(kBlanks) - first + 1));
}

// The request header lines: cut at LF outside quotes, trimmed, blank ones dropped. Null when none remain.
curl_slist* buildHeaderList(const std::string& text, bool* failed) {
    std::vector<std::string> lines;
    splitQuoted(text, &lines, "\n");
    curl_slist* list = nullptr;
    for (const std::string& line : lines) {
        const std::string header = trimmed(line);
        if (header.empty()) continue;
        curl_slist* grown = curl_slist_append(list, header.c_str());
        if (grown == nullptr) {
            *failed = true;
            break;
        }
        list = grown;
    }
    return list;
}

bool sameName(std::string_view line, std::string_view name) {
    return line.size() > name.size() && line[name.size()] == ':' &&
           std::equal(name.begin(), name.end(), line.begin(),
                      [](char lower, char c) { return std::tolower(static_cast<unsigned char>(c)) == lower; });
}

// The header text without its Authorization and Cookie lines (they stay with the origin they were for).
std::string withoutCredentials(const std::string& text) {
    std::vector<std::string> lines;
    splitQuoted(text, &lines, "\n");
    std::string kept;
    for (const std::string& line : lines) {
        if (line.empty() || sameName(line, "authorization") || sameName(line, "cookie")) continue;
        kept += line;
        kept += "\r\n";
    }
    return kept;
}

// A URL's parts as libcurl reads them.
struct UrlParts {
    std::string url, scheme, host, port;
};

std::string urlPart(CURLU* url, CURLUPart part, unsigned flags) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK) return {};
    std::string value = text;
    curl_free(text);
    return value;
}

UrlParts partsOf(CURLU* url) {
    return UrlParts{urlPart(url, CURLUPART_URL, 0), urlPart(url, CURLUPART_SCHEME, 0),
                    urlPart(url, CURLUPART_HOST, 0), urlPart(url, CURLUPART_PORT, CURLU_DEFAULT_PORT)};
}

// The scheme libcurl reads in url (lower case; guessed as libcurl does when none is given), or empty.
std::string schemeOf(const std::string& url) {
    CURLU* parsed = curl_url();
    if (parsed == nullptr) return {};
    std::string scheme;
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
        scheme = urlPart(parsed, CURLUPART_SCHEME, 0);
    }
    curl_url_cleanup(parsed);
    return scheme;
}

// base and location (absolute, or relative to base) as URLs. False when either cannot be read.
bool resolveLocation(const std::string& base, const std::string& location, UrlParts* from, UrlParts* to) {
    CURLU* url = curl_url();
    if (url == nullptr) return false;
    const bool read = curl_url_set(url, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK;
    if (read) *from = partsOf(url);
    const bool resolved = read && curl_url_set(url, CURLUPART_URL, location.c_str(), 0) == CURLUE_OK;
    if (resolved) *to = partsOf(url);
    curl_url_cleanup(url);
    return resolved && !to->url.empty();
}

// A stream on path when it names a regular file (or, with O_CREAT, nothing yet), else null. The open never
// waits: a pipe without a peer would block the frame loop in a plain fopen, and a pipe or device is refused
// once open.
FILE* openRegularFile(const char* path, int flags, const char* mode) {
    const int fd = open(path, flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(fd);
        return nullptr;
    }
    FILE* file = fdopen(fd, mode);
    if (file == nullptr) close(fd);
    return file;
}

FILE* createTemporaryFile(const std::string& path) {
    return openRegularFile(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, "wb");
}

// The rename puts a regular file where path is: only a regular file (or nothing) may stand there, never a
// pipe, device, socket, directory or link.
bool mayReplaceWithFile(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode);
}

// The whole of a regular file, or false.
bool readRegularFile(const char* path, std::vector<char>* contents) {
    FILE* file = openRegularFile(path, O_RDONLY, "rb");
    if (file == nullptr) return false;
    struct stat info {};
    bool ok = fstat(fileno(file), &info) == 0;
    if (ok) {
        contents->resize(static_cast<size_t>(info.st_size));
        ok = fread(contents->data(), 1, contents->size(), file) == contents->size();
        char extra = 0;
        ok = ok && fread(&extra, 1, 1, file) == 0 && !ferror(file);  // grew while being read
    }
    fclose(file);
    return ok;
}

}  // namespace

CHttpClient::Limits& CHttpClient::limits() {
    static Limits values;
    return values;
}

void CHttpClient::setTickSource(TickSource source) { tickSource() = source; }

CHttpClient::CHttpClient()
    : m_parser(limits().maxHeaderBlockBytes),
      m_timeout(limits().timeoutSeconds),
      m_connectTimeout(limits().connectTimeoutSeconds) {}

CHttpClient::~CHttpClient() { CancelDownload(); }

bool CHttpClient::StartDownload(const std::string& url, const std::string& fileName, const std::string& headers,
                                bool isPost, const char* postData, int postLen) {
    CancelDownload();
    auto body = std::make_shared<std::vector<char>>();
    if (postData != nullptr && postLen > 0) body->assign(postData, postData + postLen);
    m_request = Request{url, fileName, headers, isPost, std::move(body), false};
    return Begin(0);
}

bool CHttpClient::StartUpload(const char* url, const char* filePath, const char* fieldName, const char* headers) {
    if (url == nullptr || filePath == nullptr || fieldName == nullptr) return false;
    const char* lastSeparator = std::max(strrchr(filePath, '\\'), strrchr(filePath, '/'));
    const std::string fileName = lastSeparator != nullptr ? lastSeparator + 1 : filePath;
    const std::string field = fieldName;
    // The names go into a quoted header field of the body, where these would end or break it.
    if ((fileName + field).find_first_of("\"\r\n") != std::string::npos) return false;
    std::vector<char> contents;
    if (!readRegularFile(filePath, &contents)) return false;

    const std::string head = std::string("--") + kBoundary + "\r\nContent-Disposition: form-data; name=\"" +
                             field + "\";filename=\"" + fileName +
                             "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
    const std::string tail = std::string("\r\n--") + kBoundary + "--\r\n";
    auto body = std::make_shared<std::vector<char>>();
    body->reserve(head.size() + contents.size() + tail.size());
    body->insert(body->end(), head.begin(), head.end());
    body->insert(body->end(), contents.begin(), contents.end());
    body->insert(body->end(), tail.begin(), tail.end());
    // No line break is put between the caller's text and the Content-Type line.
    const std::string headerText = std::string(headers != nullptr ? headers : "") +
                                   "Content-Type: multipart/form-data; boundary=" + kBoundary + "\r\n";

    CancelDownload();
    m_request = Request{url, std::string(), headerText, true, std::move(body), true};
    return Begin(0);
}

bool CHttpClient::Begin(int redirectsSoFar) {
    m_url = m_request.url;
    m_savePath = m_request.savePath;
    m_size = 0;
    m_received = 0;
    m_fileBytes = 0;
    m_body.clear();
    m_parser.StartTransfer();
    m_lastTick = tick();
    m_lastBytes = 0;
    m_redirects = redirectsSoFar;
    m_effectiveUrl = m_url;

    auto handle = std::make_unique<HttpEasyHandle>();
    CURL* curl = curl_easy_init();
    if (curl == nullptr) return false;
    handle->curl = curl;
    handle->client = this;
    handle->body = m_request.body;
    // Anything but a URL that libcurl reads as plain http counts as https here, whatever its spelling.
    const bool secure = schemeOf(m_url) != "http";
    const std::string caFile = hostos::tlsCaFile();

    bool failed = false;
    auto set = [&](CURLoption option, auto value) { failed = failed || curl_easy_setopt(curl, option, value) != CURLE_OK; };
    set(CURLOPT_URL, m_url.c_str());
    set(CURLOPT_NOSIGNAL, 1L);
    // libcurl's default of 16 KiB costs a callback per 16 KiB and caps what one update can move.
    set(CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    set(CURLOPT_WRITEFUNCTION, &CHttpClient::WriteFunction);
    set(CURLOPT_WRITEDATA, handle.get());
    set(CURLOPT_XFERINFOFUNCTION, &CHttpClient::XferInfoFunction);
    set(CURLOPT_XFERINFODATA, handle.get());
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.empty()) {
        // The given file replaces the system's trust, directory included.
        set(CURLOPT_CAINFO, caFile.c_str());
        set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    }
    set(CURLOPT_HEADERFUNCTION, &CHttpClient::HeaderFunction);
    set(CURLOPT_HEADERDATA, handle.get());
    set(CURLOPT_IPRESOLVE, static_cast<long>(CURL_IPRESOLVE_WHATEVER));
    set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    // Never from https down to http, neither by libcurl's own follows nor by a restart (see Restart).
    set(CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    if (!m_request.upload) {
        set(CURLOPT_TIMEOUT, static_cast<long>(m_timeout));
        set(CURLOPT_CONNECTTIMEOUT, static_cast<long>(m_connectTimeout));
    }
    if (m_request.isPost) {
        // An empty body is sent as one: without POSTFIELDS libcurl would read standard input.
        static const char kEmpty[] = "";
        set(CURLOPT_POST, 1L);
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_request.body->size()));
        set(CURLOPT_POSTFIELDS, m_request.body->empty() ? kEmpty : m_request.body->data());
    } else {
        set(CURLOPT_FOLLOWLOCATION, 1L);
        set(CURLOPT_MAXREDIRS, static_cast<long>(kMaxRedirects - redirectsSoFar));
    }
    if (!m_request.headers.empty()) {
        handle->headerList = buildHeaderList(m_request.headers, &failed);
        set(CURLOPT_HTTPHEADER, handle->headerList);
    }
    if (failed) return false;
    HttpEasyHandle* registered = handle.get();
    if (!CHttpManager::getInstance()->AddClient(std::move(handle))) return false;
    m_handle = registered;
    m_curl = curl;
    m_active = true;
    return true;
}

void CHttpClient::ReleaseHandle() {
    HttpEasyHandle* handle = m_handle;
    m_handle = nullptr;
    m_curl = nullptr;
    m_active = false;
    CHttpManager::getInstance()->RemoveClient(handle);
}

void CHttpClient::EndTransfer() {
    if (m_active) ReleaseHandle();
    if (m_tempFile != nullptr) {
        fclose(m_tempFile);  // the partial file stays; its state is of no use any more
        m_tempFile = nullptr;
    }
}

void CHttpClient::DetachFromManager() {
    m_handle = nullptr;
    m_curl = nullptr;
    m_active = false;
}

void CHttpClient::CancelDownload() { EndTransfer(); }

void CHttpClient::OnFinished(int code) {
    if (!m_active) return;
    if (code == 0) {
        // Only libcurl knows that a transfer is complete: a script's "success" cannot make it so.
        CancelDownload();
        return;
    }
    ReportError("error:" + std::to_string(code));
}

void CHttpClient::setCallback(CompleteCallback complete, ProgressCallback progress, ErrorCallback error,
                              SizeCallback size) {
    onComplete = std::move(complete);
    onProgress = std::move(progress);
    onError = std::move(error);
    onSize = std::move(size);
}

const char* CHttpClient::GetResponeHeader(const char* name) const {
    if (name == nullptr) return nullptr;
    const auto& headers = m_parser.headers();
    const auto found = headers.find(name);
    return found != headers.end() ? found->second.c_str() : nullptr;
}

void CHttpClient::OnTransferDone(int code) {
    if (!m_active) return;
    long status = 0;
    char* effectiveUrl = nullptr;
    long follows = 0;
    curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &status);
    if (curl_easy_getinfo(m_curl, CURLINFO_EFFECTIVE_URL, &effectiveUrl) == CURLE_OK && effectiveUrl != nullptr) {
        m_effectiveUrl = effectiveUrl;
    }
    curl_easy_getinfo(m_curl, CURLINFO_REDIRECT_COUNT, &follows);
    m_status = status;
    m_redirects += static_cast<int>(follows);
    ReleaseHandle();
    if (code != 0) {
        ReportError("error:" + std::to_string(code));
        return;
    }
    if (!m_parser.headersComplete() || m_parser.status() != status) {
        // libcurl took a response that was read differently here: a header block that never reached its
        // CR LF end (lines ended by LF alone), or a status line libcurl calls 200 whatever its number
        // ("http/1.1 404"). Its body was kept or dropped by this reading, not libcurl's: no success, and no
        // empty file in place of the final one.
        ReportError("error data");
        return;
    }
    HandleResponse();
}

void CHttpClient::ReportError(const std::string& text) {
    m_parser.ForgetBody();
    EndTransfer();
    if (onError) {
        std::string utf8;
        const ErrorCallback callback = onError;  // the script may replace it while it runs
        callback(this, ansiToUtf8(text.c_str(), utf8));
    }
}

bool CHttpClient::CommitFile() {
    const std::string temporary = m_savePath + "_";
    if (m_tempFile == nullptr) {
        // A 200 without a body still makes its (empty) file.
        ensureFileDirectory(m_savePath, "./");
        m_tempFile = createTemporaryFile(temporary);
        if (m_tempFile == nullptr) {
            ReportError(fileCreationFailed(m_savePath));
            return false;
        }
    }
    FILE* file = m_tempFile;
    m_tempFile = nullptr;
    if (fclose(file) != 0) {
        ReportError(kWriteFailed);
        return false;
    }
    // rename() replaces the final file in one step: it is never missing, nor half written.
    if (!mayReplaceWithFile(m_savePath) || rename(temporary.c_str(), m_savePath.c_str()) != 0) {
        ReportError(fileCreationFailed(m_savePath));
        return false;
    }
    return true;
}

void CHttpClient::HandleResponse() {
    if (!m_savePath.empty() && m_status == 200) {
        if (!CommitFile()) return;
        m_size = clampedSize(static_cast<uint64_t>(m_fileBytes));
    } else {
        m_size = clampedSize(m_body.size());
    }
    switch (m_status) {
        case 200:
            if (onComplete) {
                const CompleteCallback callback = onComplete;
                callback(this);
            }
            return;
        case 300:
        case 301:
        case 302:
        case 307:
            Restart(m_request.isPost);
            return;
        case 303:
            Restart(false);
            return;
        default:
            if (const char* text = httpStatusErrorText(m_status)) ReportError(text);
            return;
    }
}

void CHttpClient::Restart(bool asPost) {
    const char* location = GetResponeHeader("Location");
    if (location == nullptr) location = GetResponeHeader("location");
    if (location == nullptr) return;
    if (m_redirects >= kMaxRedirects) {
        ReportError("error:" + std::to_string(CURLE_TOO_MANY_REDIRECTS));
        return;
    }
    UrlParts from, to;
    if (!resolveLocation(m_effectiveUrl, location, &from, &to)) {
        ReportError("error:" + std::to_string(CURLE_URL_MALFORMAT));
        return;
    }
    const bool spoken = to.scheme == "http" || to.scheme == "https";
    if (!spoken || (from.scheme == "https" && to.scheme == "http")) {
        ReportError("error:" + std::to_string(CURLE_UNSUPPORTED_PROTOCOL));
        return;
    }
    if (from.scheme != to.scheme || from.host != to.host || from.port != to.port) {
        m_request.headers = withoutCredentials(m_request.headers);
    }
    m_request.url = to.url;
    m_request.isPost = asPost;
    m_request.upload = false;  // the restart is a download, with its time-outs
    if (!Begin(m_redirects + 1)) ReportError("error:" + std::to_string(CURLE_FAILED_INIT));
}

bool CHttpClient::WriteBody(const char* data, size_t length) {
    if (m_savePath.empty()) {
        // Beyond the limit libcurl ends the transfer with its write error (23).
        if (length > limits().maxMemoryBodyBytes - std::min(limits().maxMemoryBodyBytes, m_body.size())) {
            return false;
        }
        m_body.insert(m_body.end(), data, data + length);
        return true;
    }
    if (m_tempFile == nullptr) {
        ensureFileDirectory(m_savePath, "./");
        m_tempFile = createTemporaryFile(m_savePath + "_");
        if (m_tempFile == nullptr) {
            ReportError(fileCreationFailed(m_savePath));
            return false;
        }
    }
    if (fwrite(data, 1, length, m_tempFile) != length) {
        ReportError(kWriteFailed);
        return false;
    }
    m_fileBytes += static_cast<int64_t>(length);
    return true;
}

size_t CHttpClient::HeaderFunction(char* data, size_t size, size_t count, void* handle) {
    auto* easy = static_cast<HttpEasyHandle*>(handle);
    const size_t length = size * count;
    return easy->client != nullptr ? easy->client->OnHeaderData(easy, data, length) : stopCount(length);
}

size_t CHttpClient::WriteFunction(char* data, size_t size, size_t count, void* handle) {
    auto* easy = static_cast<HttpEasyHandle*>(handle);
    const size_t length = size * count;
    return easy->client != nullptr ? easy->client->OnBodyData(easy, data, length) : stopCount(length);
}

int CHttpClient::XferInfoFunction(void* handle, curl_off_t downloadTotal, curl_off_t downloadNow, curl_off_t,
                                  curl_off_t) {
    auto* easy = static_cast<HttpEasyHandle*>(handle);
    return easy->client != nullptr ? easy->client->OnProgress(easy, downloadTotal, downloadNow) : 1;
}

size_t CHttpClient::OnHeaderData(HttpEasyHandle* handle, const char* data, size_t length) {
    const std::string_view chunk(data, length);
    if (m_parser.OpensNewBlock(chunk)) {
        // The body kept so far belonged to the previous response (an interim or redirect answer).
        m_body.clear();
        if (m_tempFile != nullptr) {
            fclose(m_tempFile);
            m_tempFile = nullptr;
        }
        m_fileBytes = 0;
    }
    const HttpHeaderParser::Result result = m_parser.Feed(chunk);
    m_status = m_parser.status();
    if (result == HttpHeaderParser::Result::kBadBlock) {
        ReportError("error data");
        return stopCount(length);
    }
    if (result == HttpHeaderParser::Result::kBlock) {
        m_size = m_parser.announcedSize();
        if (onSize) {
            const SizeCallback callback = onSize;
            callback(this, static_cast<unsigned>(m_size));
        }
    }
    return handle->client == this ? length : stopCount(length);
}

size_t CHttpClient::OnBodyData(HttpEasyHandle* handle, const char* data, size_t length) {
    if (m_status != 200) return length;  // the body of any other status is dropped
    if (!WriteBody(data, length)) return stopCount(length);
    return handle->client == this ? length : stopCount(length);
}

int CHttpClient::OnProgress(HttpEasyHandle* handle, curl_off_t total, curl_off_t now) {
    if (!m_parser.headersComplete()) return 0;
    const uint32_t sampled = tick();
    uint32_t elapsed = sampled - m_lastTick;
    if (elapsed == 0) elapsed = 1;  // two samples within one tick count as 1 ms apart
    const auto nowLow = static_cast<uint32_t>(static_cast<uint64_t>(now));
    m_speed = static_cast<double>(nowLow - static_cast<uint32_t>(m_lastBytes)) / (elapsed / 1000.0);
    m_lastTick = sampled;
    m_received = static_cast<int32_t>(nowLow);
    m_lastBytes = m_received;
    if (nowLow != 0 && onProgress) {
        const ProgressCallback callback = onProgress;
        callback(this, static_cast<uint32_t>(static_cast<uint64_t>(total)), nowLow, m_speed);
    }
    return handle->client == this ? 0 : 1;
}
