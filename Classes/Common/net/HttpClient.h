// One HTTP or HTTPS transfer at a time over a libcurl easy handle: a GET or POST whose response body is
// kept in memory or written to a file (under the save path plus "_", renamed to the save path when the
// transfer succeeds), or a multipart upload of one file. It reads the response header blocks itself,
// reports the announced size, the progress, the completion and the errors through four callbacks,
// restarts itself on a redirect that libcurl did not follow (those of a POST) and turns HTTP error
// statuses into texts.
//
// Transfers run inside CClientSocket::update(dt), driven by CHttpManager. HTTP/1.1 is asked for (header
// names keep their case); peers are always verified (VERIFYPEER 1, VERIFYHOST 2) against the CA file of
// hostos::setTlsCaFile, or the system's bundle.
//
// Easy to get wrong: the object must not be deleted from inside its own callbacks, and a transfer that
// ends while libcurl runs its callbacks (an error found there, or a script's cancel or restart) counts as
// ended at once; its handle goes to the manager, which cleans it up once libcurl lets it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <curl/curl.h>

#include "Classes/Common/net/HttpHeaderParser.h"

struct HttpEasyHandle;
class CHttpManager;

class CHttpClient {
public:
    using CompleteCallback = std::function<void(CHttpClient*)>;
    using ErrorCallback = std::function<void(CHttpClient*, const std::string& message)>;
    using ProgressCallback = std::function<void(CHttpClient*, unsigned total, unsigned now, double bytesPerSecond)>;
    using SizeCallback = std::function<void(CHttpClient*, unsigned size)>;
    using TickSource = uint32_t (*)();

    // Bounds on what a server can make the host hold, and the time-outs that new objects take.
    struct Limits {
        size_t maxHeaderBlockBytes = 256 * 1024;     // one response block's header text ("error data")
        size_t maxMemoryBodyBytes = 512u << 20;      // a memory body ("error:23")
        int32_t timeoutSeconds = 30;                 // StartDownload's whole-transfer limit
        int32_t connectTimeoutSeconds = 30;          // StartDownload's connect limit
    };
    static Limits& limits();
    // Replaces hostos::GetTickCount for the progress samples (null restores it).
    static void setTickSource(TickSource source);

    // Redirects (libcurl's and the restarts together) a transfer follows before it ends with "error:47".
    static constexpr int kMaxRedirects = 20;

    CHttpClient();
    virtual ~CHttpClient();
    CHttpClient(const CHttpClient&) = delete;
    CHttpClient& operator=(const CHttpClient&) = delete;

    // Starts a GET, or a POST of postLen bytes at postData (none: an empty body). An empty fileName keeps
    // the body in memory; headers holds request header lines separated by LF. A running transfer is
    // cancelled first. False only when libcurl cannot make or accept the handle.
    bool StartDownload(const std::string& url, const std::string& fileName, const std::string& headers,
                       bool isPost, const char* postData = nullptr, int postLen = 0);
    // Starts a multipart/form-data POST of one regular file, read whole; the response is kept in memory.
    // False, with nothing started or cancelled, when the file cannot be read or a name holds a quote, CR or LF.
    bool StartUpload(const char* url, const char* filePath, const char* fieldName, const char* headers);
    // Stops the transfer without a callback (the partial temporary file stays).
    void CancelDownload();
    // A script's end of the transfer: code 0 on a running transfer cancels it; another code ends it with
    // "error:<code>". On an idle object it does nothing.
    void OnFinished(int code);
    void setCallback(CompleteCallback onComplete, ProgressCallback onProgress, ErrorCallback onError,
                     SizeCallback onSize);

    double GetDownloadSpeed() const { return m_speed; }
    const std::string& GetUrl() const { return m_url; }
    const std::string& GetFileName() const { return m_savePath; }
    int GetCompleteSize() const { return m_received; }
    int GetFileSize() const { return m_size; }
    long GetResponeCode() const { return m_status; }
    // The value under exactly that name in the last parsed block, or null.
    const char* GetResponeHeader(const char* name) const;
    const std::map<std::string, std::string>& GetResponeHeaderMap() const { return m_parser.headers(); }
    CURL* GetCURLHandle() const { return m_curl; }
    const std::vector<char>& GetData() const { return m_body; }
    // True while a transfer runs.
    bool IsActive() const { return m_active; }

private:
    friend class CHttpManager;

    struct Request {
        std::string url;
        std::string savePath;
        std::string headers;
        bool isPost = false;
        std::shared_ptr<const std::vector<char>> body;  // sent while the method is POST
        bool upload = false;  // no time-outs
    };

    // Makes the handle for m_request and registers it. False when libcurl refuses.
    bool Begin(int redirectsSoFar);
    // Takes the handle from the running transfer and gives it to the manager.
    void ReleaseHandle();
    // The manager's done message for the running transfer.
    void OnTransferDone(int code);
    // The manager is gone (process exit): forget the handle without touching it.
    void DetachFromManager();
    // Ends the running transfer (its handle to the manager) and closes the temporary file.
    void EndTransfer();
    void ReportError(const std::string& text);
    void HandleResponse();
    void Restart(bool asPost);
    // Closes the temporary file and renames it to the save path; false after its error was reported.
    bool CommitFile();
    bool WriteBody(const char* data, size_t length);

    // libcurl's callbacks; their user data is the HttpEasyHandle.
    static size_t HeaderFunction(char* data, size_t size, size_t count, void* handle);
    static size_t WriteFunction(char* data, size_t size, size_t count, void* handle);
    static int XferInfoFunction(void* handle, curl_off_t downloadTotal, curl_off_t downloadNow, curl_off_t,
                                curl_off_t);
    size_t OnHeaderData(HttpEasyHandle* handle, const char* data, size_t length);
    size_t OnBodyData(HttpEasyHandle* handle, const char* data, size_t length);
    int OnProgress(HttpEasyHandle* handle, curl_off_t total, curl_off_t now);

    CompleteCallback onComplete;
    ErrorCallback onError;
    ProgressCallback onProgress;
    SizeCallback onSize;

    double m_speed = 0;
    int32_t m_size = 0;
    int32_t m_received = 0;
    FILE* m_tempFile = nullptr;
    int64_t m_fileBytes = 0;
    std::string m_url;
    std::string m_savePath;
    std::vector<char> m_body;
    uint32_t m_lastTick = 0;
    int32_t m_lastBytes = 0;
    long m_status = 0;
    bool m_active = false;
    CURL* m_curl = nullptr;
    HttpEasyHandle* m_handle = nullptr;
    Request m_request;
    int m_redirects = 0;          // followed so far in this chain
    std::string m_effectiveUrl;   // where the last response came from (the base of a relative Location)
    HttpHeaderParser m_parser;
    int32_t m_timeout;
    int32_t m_connectTimeout;
};
