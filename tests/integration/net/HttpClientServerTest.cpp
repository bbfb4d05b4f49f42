// CHttpClient and CHttpManager against the loopback HTTP/HTTPS test server: memory and file transfers
// plain and TLS, the status texts and silent statuses, redirects (libcurl's follows and the restarts,
// their limits, relative locations, credentials across origins, no downgrade), interim and chunked
// responses, header quirks, uploads, progress, the network errors, TLS verification, transfers ended or
// started from inside callbacks, and the manager's activity on the update list.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <netinet/in.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "Classes/Common/net/HttpClient.h"
#include "Classes/Common/net/HttpManager.h"
#include "platform/os/TlsSettings.h"
#include "tests/integration/net/HttpTransferRecorder.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TempDirectory.h"

namespace {

using httptest::Body;
using httptest::Pattern;
using httptest::PumpUntil;
using httptest::Recorder;
using httptest::RunToEnd;

// Tests that need one transfer in memory go through Get; those that need a save path, reuse an
// object or run several at once make their own client and recorder.
class HttpClientServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server->started());
        hostos::setTlsCaFile(HttpTestServer::caFile());
    }
    // The CA file, tick source and limits are process-wide, so a test's change would reach the
    // next test if it were not undone here. The client member is still alive at this point; a
    // count of zero therefore means that ended transfers gave up their handles without waiting for
    // the destructor.
    void TearDown() override {
        hostos::setTlsCaFile("");
        CHttpClient::setTickSource(nullptr);
        CHttpClient::limits() = CHttpClient::Limits();
        EXPECT_EQ(CHttpManager::getInstance()->HandleCount(), 0u) << "a handle outlived its test";
    }

    // Runs a GET (or POST with body) into memory and returns the recorded events.
    std::string Get(const std::string& url, bool isPost = false, const std::string& body = "",
                    const std::string& headers = "") {
        // Each call replaces client and recorder, so events of two runs never mix, and anything
        // needed from the earlier run must be read before the next call. The checks are EXPECT
        // because ASSERT cannot be used in a function that returns a value.
        client = std::make_unique<CHttpClient>();
        recorder = std::make_unique<Recorder>(*client);
        EXPECT_TRUE(client->StartDownload(url, "", headers, isPost, isPost ? body.data() : nullptr,
                                          static_cast<int>(body.size())));
        EXPECT_TRUE(RunToEnd(*client)) << url;
        return recorder->Joined();
    }

    HttpTestServer* const server = &HttpTestServer::shared();
    std::unique_ptr<CHttpClient> client;
    std::unique_ptr<Recorder> recorder;
    testfs::TempDirectory dir;
};

// --- memory and file transfers, plain and TLS ---

class SchemeTest : public HttpClientServerTest, public ::testing::WithParamInterface<bool> {
protected:
    std::string Url(const std::string& path) const { return GetParam() ? server->tlsUrl(path) : server->url(path); }
};

TEST_P(SchemeTest, MemoryGetKeepsTheBodyAndReportsItsSize) {
    EXPECT_EQ(Get(Url("/bytes?size=100000")), "size:100000 complete");
    EXPECT_EQ(Body(*client), Pattern(100000));
    EXPECT_EQ(client->GetFileSize(), 100000);
    EXPECT_EQ(client->GetResponeCode(), 200);
    EXPECT_STREQ(client->GetResponeHeader("Content-Type"), "application/octet-stream");
    // The name must match in case, although HTTP itself treats header names as case-insensitive.
    EXPECT_EQ(client->GetResponeHeader("content-type"), nullptr);
    // ASSERT rather than EXPECT, since back() on an empty container is undefined.
    ASSERT_FALSE(recorder->progress.empty());
    EXPECT_EQ(recorder->progress.back().now, 100000u);
    EXPECT_EQ(recorder->progress.back().total, 100000u);
    EXPECT_EQ(client->GetCompleteSize(), 100000);
}

TEST_P(SchemeTest, FileGetReplacesTheFinalFileOnlyOnSuccess) {
    // Neither sub nor sub/dir exists yet; the transfer has to create them.
    const std::string path = dir / "sub/dir/file.bin";
    CHttpClient http;
    Recorder events(http);
    ASSERT_TRUE(http.StartDownload(Url("/bytes?size=300000"), path, "", false));
    ASSERT_TRUE(RunToEnd(http));
    EXPECT_EQ(events.Joined(), "size:300000 complete");
    EXPECT_EQ(testfs::readFile(path), Pattern(300000));
    // The body is collected under the final name plus an underscore and renamed on success, so
    // that name must be gone afterwards.
    EXPECT_FALSE(testfs::exists(path + "_"));
    EXPECT_EQ(http.GetFileSize(), 300000);
    EXPECT_TRUE(http.GetData().empty());

    // A truncated body keeps the partial temporary file and leaves the final file as it was.
    ASSERT_TRUE(http.StartDownload(Url("/truncated?length=5000&send=1000"), path, "", false));
    ASSERT_TRUE(RunToEnd(http));
    // 18 is libcurl's code for a partial file: 1000 of the announced 5000 bytes came. The recorder
    // still holds the first transfer's events, hence the look at the last one alone.
    EXPECT_EQ(events.events.back(), "error:error:18");
    EXPECT_EQ(testfs::readFile(path), Pattern(300000));
    EXPECT_EQ(testfs::readFile(path + "_"), Pattern(1000));
}

INSTANTIATE_TEST_SUITE_P(PlainAndTls, SchemeTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Tls" : "Plain"; });

TEST_F(HttpClientServerTest, EmptyBodyMakesAnEmptyFileInPlaceOfTheOldOne) {
    const std::string path = dir / "empty.bin";
    testfs::writeFile(path, "old contents");
    CHttpClient http;
    Recorder events(http);
    ASSERT_TRUE(http.StartDownload(server->url("/empty"), path, "", false));
    ASSERT_TRUE(RunToEnd(http));
    // No body byte arrives, so the file cannot depend on a first write: if it did, the old
    // contents would stay behind a reported success.
    EXPECT_EQ(events.Joined(), "size:0 complete");
    EXPECT_TRUE(testfs::exists(path));
    EXPECT_EQ(testfs::readFile(path), "");
}

TEST_F(HttpClientServerTest, RelativeSavePathFollowsTheWorkingDirectory) {
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    CHttpClient http;
    Recorder events(http);
    // The results are kept in variables until the old directory is restored. An ASSERT in between
    // would return early and leave every later test in a temporary directory.
    const bool started = http.StartDownload(server->url("/bytes?size=10"), "rel/x.bin", "", false);
    const bool ended = started && RunToEnd(http);
    ASSERT_EQ(chdir(previous), 0);
    ASSERT_TRUE(ended);
    EXPECT_EQ(testfs::readFile(dir / "rel/x.bin"), Pattern(10));
}

TEST_F(HttpClientServerTest, FileErrorsAreReportedAndKeepTheFinalFile) {
    // The directory part is a file: the temporary file cannot be made.
    testfs::writeFile(dir / "plain", "x");
    CHttpClient http;
    Recorder events(http);
    ASSERT_TRUE(http.StartDownload(server->url("/bytes?size=10"), dir / "plain/f", "", false));
    ASSERT_TRUE(RunToEnd(http));
    // The message names the final path, not the temporary one with the underscore.
    EXPECT_EQ(events.events.back(), "error:创建文件[" + dir / "plain/f" + "]失败！");

    // The final path is a directory that holds something: the rename fails, no onComplete.
    ASSERT_EQ(mkdir((dir / "taken").c_str(), 0755), 0);
    testfs::writeFile(dir / "taken/inside", "y");
    events.events.clear();
    ASSERT_TRUE(http.StartDownload(server->url("/bytes?size=10"), dir / "taken", "", false));
    ASSERT_TRUE(RunToEnd(http));
    // The size event still comes first, because the headers arrive long before the rename at the
    // end. One error and no complete may follow it.
    EXPECT_EQ(events.Joined(), "size:10 error:创建文件[" + dir / "taken" + "]失败！");
    EXPECT_EQ(testfs::readFile(dir / "taken/inside"), "y");

    // A write that the file system refuses (a file-size limit): the transfer ends at once.
    const std::string path = dir / "limited.bin";
    testfs::writeFile(path, "good");
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
    // the write fail with an error the client can report.
    signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // 64 KiB is well below the 1000000-byte body, so a write in the middle of the transfer fails.
    // Lowering just the soft limit allows it to be raised again afterwards.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    events.events.clear();
    const bool started = http.StartDownload(server->url("/bytes?size=1000000"), path, "", false);
    const bool ended = started && RunToEnd(http);
    // Limit and signal are restored before the ASSERT, which could otherwise leave both changed
    // for the rest of the process.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, SIG_DFL);
    ASSERT_TRUE(ended);
    EXPECT_EQ(events.Joined(), "size:1000000 error:写入文件失败！");
    EXPECT_EQ(testfs::readFile(path), "good");
}

TEST_F(HttpClientServerTest, PipesAreNeitherWaitedOnNorReplaced) {
    // Each open would block the frame loop on a pipe without a peer; each rename would put a file in its
    // place.
    const std::string pipe = dir / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    // lstat looks at the name itself, so a link or a regular file put in the pipe's place is
    // noticed.
    const auto isPipe = [](const std::string& path) {
        struct stat info {};
        return lstat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
    };
    CHttpClient http;
    Recorder events(http);
    ASSERT_TRUE(http.StartDownload(server->url("/bytes?size=10"), pipe, "", false));
    ASSERT_TRUE(RunToEnd(http));
    EXPECT_EQ(events.Joined(), "size:10 error:创建文件[" + pipe + "]失败！");
    EXPECT_TRUE(isPipe(pipe));

    const std::string target = dir / "target";
    // Here the pipe sits at the temporary name, where the client would open it for writing; the
    // earlier case had it at the final name.
    ASSERT_EQ(mkfifo((target + "_").c_str(), 0644), 0);
    events.events.clear();
    ASSERT_TRUE(http.StartDownload(server->url("/bytes?size=10"), target, "", false));
    ASSERT_TRUE(RunToEnd(http));
    EXPECT_EQ(events.events.back(), "error:创建文件[" + target + "]失败！");
    EXPECT_TRUE(isPipe(target + "_"));

    // An upload would read from the pipe, so it is refused before a transfer starts, and the false
    // result replaces any callback.
    EXPECT_FALSE(http.StartUpload(server->url("/upload").c_str(), pipe.c_str(), "f", ""));
    EXPECT_FALSE(http.IsActive());
}

// --- statuses ---

struct StatusCase {
    int status;
    const char* text;  // null: the transfer ends without a callback
};

class StatusTest : public HttpClientServerTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusTest, EndsWithItsTextWithOrWithoutABody) {
    const StatusCase& row = GetParam();
    for (const char* body : {"", "?body=some%20body"}) {
        const std::string path = "/status/" + std::to_string(row.status) + body;
        const std::string events = Get(server->url(path));
        // "some body" is 9 bytes, but HTTP gives 204 and 304 no body, so these two report 0 either
        // way. A 404 with the body thus gives size:9 and its error text, a 201 with it just
        // size:9.
        const std::string size = std::string("size:") + (body[0] != '\0' && row.status != 204 && row.status != 304 ? "9" : "0");
        EXPECT_EQ(events, row.text ? size + " error:" + row.text : size) << path;
        EXPECT_EQ(client->GetResponeCode(), row.status);
        EXPECT_TRUE(client->GetData().empty()) << "only a 200 keeps its body";
    }
}

// 417 and 599 share the one text that is listed twice, the fallback for error codes without their
// own. The rows with nullptr are neither a 200 nor an error: they end after the size event.
INSTANTIATE_TEST_SUITE_P(
    Texts, StatusTest,
    ::testing::Values(StatusCase{400, "请求语法错误!"}, StatusCase{401, "没有获得授权！"},
                      StatusCase{402, "请求内容需要付费"}, StatusCase{403, "禁止访问!"},
                      StatusCase{404, "资源没有找到！"}, StatusCase{405, "请求方式错误！"},
                      StatusCase{406, "不支持的资源类型！"}, StatusCase{407, "必须经过代理才可访问!"},
                      StatusCase{408, "客户端发送超时!"}, StatusCase{409, "资源访问冲突!"},
                      StatusCase{410, "资源不再可用！"}, StatusCase{411, "发送的数据没有指定长度！"},
                      StatusCase{412, "缺少部分请求信息！"}, StatusCase{413, "请求的内容太大!"},
                      StatusCase{414, "Url太长！"}, StatusCase{415, "服务器不支持此媒体类型!"},
                      StatusCase{416, "断点续传时，指定的位置不正确!"}, StatusCase{500, "服务器内部错误！"},
                      StatusCase{501, "服务器未实现该功能！"}, StatusCase{502, "网关错误！"},
                      StatusCase{503, "服务器忙！"}, StatusCase{504, "网关超时!"},
                      StatusCase{505, "不支持的协议!"}, StatusCase{417, "未知错误！"},
                      StatusCase{599, "未知错误！"}, StatusCase{201, nullptr}, StatusCase{204, nullptr},
                      StatusCase{206, nullptr}, StatusCase{304, nullptr}, StatusCase{308, nullptr}),
    [](const auto& info) { return std::to_string(info.param.status); });

// --- redirects ---

TEST_F(HttpClientServerTest, FollowedGetChainReportsEveryBlock) {
    // Three redirects with 5-byte bodies come before the 9-byte end. Every header block gives a
    // size event, but the redirect bodies stay out of the result and complete comes once.
    EXPECT_EQ(Get(server->url("/chain/3")), "size:5 size:5 size:5 size:9 complete");
    EXPECT_EQ(Body(*client), "chain end");
}

struct RestartCase {
    int code;
    const char* firstLine;  // of the echoed request after the restart
    const char* body;
};

class RestartTest : public HttpClientServerTest, public ::testing::WithParamInterface<RestartCase> {};

TEST_P(RestartTest, PostRestartsWithTheRightMethod) {
    const RestartCase& row = GetParam();
    const std::string events = Get(server->url("/redirect/" + std::to_string(row.code) + "?to=/echo"), true,
                                   "a=1&b=2", "X-Custom: yes\n");
    // The echo's length depends on the request libcurl sent, so the expected size is read back
    // from the client. Get has already returned, so client is the object of this run.
    EXPECT_EQ(events, "size:0 size:" + std::to_string(client->GetFileSize()) + " complete");
    const std::string echo = Body(*client);
    EXPECT_EQ(echo.substr(0, echo.find("\r\n")), row.firstLine);
    EXPECT_NE(echo.find("X-Custom: yes\r\n"), std::string::npos);
    EXPECT_EQ(echo.substr(echo.find("\r\n\r\n") + 4), row.body);
}

// Of these codes 303 alone turns the POST into a GET without a body. 301 and 302 keep method and
// body, where libcurl's own follow would by default switch to GET.
INSTANTIATE_TEST_SUITE_P(Codes, RestartTest,
                         ::testing::Values(RestartCase{301, "POST /echo HTTP/1.1", "a=1&b=2"},
                                           RestartCase{302, "POST /echo HTTP/1.1", "a=1&b=2"},
                                           RestartCase{307, "POST /echo HTTP/1.1", "a=1&b=2"},
                                           RestartCase{303, "GET /echo HTTP/1.1", ""}),
                         [](const auto& info) { return std::to_string(info.param.code); });

TEST_F(HttpClientServerTest, RedirectWithoutUsableLocationEndsSilently) {
    // Ending silently means neither complete nor error: the redirect's own size event is all that
    // is recorded.
    EXPECT_EQ(Get(server->url("/redirect/302?nolocation=1"), true, "x"), "size:0");
    EXPECT_EQ(Get(server->url("/redirect/302?to=/echo&header=LOCATION"), true, "x"), "size:0");
    // Lower case is the one other spelling that counts.
    const std::string events = Get(server->url("/redirect/302?to=/echo&header=location"), true, "x");
    EXPECT_EQ(events, "size:0 size:" + std::to_string(client->GetFileSize()) + " complete");
}

TEST_F(HttpClientServerTest, RelativeLocationIsResolvedAgainstTheCurrentUrl) {
    // %3F and %3D are the encoded ? and =, which keeps q=1 part of the target instead of the
    // redirect's own query. From /redirect/307 the relative ../echo leads to /echo.
    Get(server->url("/redirect/307?to=../echo%3Fq%3D1"), true, "body");
    // The request line has 23 characters; with CRLF and the first letter of the next header that
    // makes 26, so nothing can stand between them.
    EXPECT_EQ(Body(*client).substr(0, 26), "POST /echo?q=1 HTTP/1.1\r\nH");
    EXPECT_EQ(client->GetUrl(), server->url("/echo?q=1"));
}

TEST_F(HttpClientServerTest, RedirectLoopsEndAfterTwentyWithError47) {
    EXPECT_EQ(Get(server->url("/loop")).substr(0, 7), "size:5 ");
    EXPECT_EQ(recorder->events.back(), "error:error:47");
    // 22 events are 21 size events, one for each redirect response including the refused one, plus
    // the error. 47 is libcurl's code for too many redirects.
    EXPECT_EQ(recorder->events.size(), 22u) << "20 follows, the refused 21st, the error";
    // A 307 on a POST goes through the client's restarts instead of libcurl's follows and must
    // stop at the same count.
    EXPECT_EQ(Get(server->url("/loop?code=307"), true, "p").substr(0, 7), "size:5 ");
    EXPECT_EQ(recorder->events.back(), "error:error:47");
    EXPECT_EQ(recorder->events.size(), 22u);
    // A POST chain that turns into a GET chain counts both parts together.
    Get(server->url("/chain/15?code=307&end=/chain/10"), true, "p");
    // 15 and 10 redirects are each under the limit of 20; only a count carried over from one part
    // to the next reaches it.
    EXPECT_EQ(recorder->events.back(), "error:error:47");
}

TEST_F(HttpClientServerTest, CredentialsStayWithTheirOrigin) {
    const std::string headers = "Authorization: Basic c2VjcmV0\nCookie: id=7\nX-Keep: 1\n";
    // The same server and port under the name localhost count as another origin, because the host
    // is compared by name and not by the address behind it.
    const std::string elsewhere = "http://localhost:" + std::to_string(server->plainPort()) + "/echo";
    Get(server->url("/redirect/307?to=" + elsewhere), true, "b", headers);
    std::string echo = Body(*client);
    // The harmless header must survive, which shows that the credentials were taken out singly and
    // the header list was not dropped as a whole.
    EXPECT_NE(echo.find("X-Keep: 1\r\n"), std::string::npos) << echo;
    EXPECT_EQ(echo.find("Authorization"), std::string::npos) << echo;
    EXPECT_EQ(echo.find("Cookie"), std::string::npos) << echo;
    // libcurl's own follow of a GET drops them too.
    Get(server->url("/redirect/302?to=" + elsewhere), false, "", headers);
    echo = Body(*client);
    EXPECT_EQ(echo.find("Authorization"), std::string::npos) << echo;
    // The same origin keeps them.
    Get(server->url("/redirect/307?to=/echo"), true, "b", headers);
    EXPECT_NE(Body(*client).find("Authorization: Basic c2VjcmV0\r\n"), std::string::npos);
}

TEST_F(HttpClientServerTest, OnlyHttpAndHttpsAndNeverDownward) {
    const std::string down = server->url("/echo");
    // The POST exercises the client's restart and the GET below libcurl's follow; both must refuse
    // to go from https to http. 1 is libcurl's code for an unsupported protocol.
    Get(server->tlsUrl("/redirect/307?to=" + down), true, "b");
    EXPECT_EQ(recorder->events.back(), "error:error:1");
    Get(server->tlsUrl("/redirect/302?to=" + down));
    EXPECT_EQ(recorder->events.back(), "error:error:1");
    // The scheme's spelling does not matter.
    Get("HtTpS" + server->tlsUrl("/redirect/302?to=" + down).substr(5));
    // substr(5) cuts off "https", so the mixed-case spelling is joined to the rest of the same
    // URL.
    EXPECT_EQ(recorder->events.back(), "error:error:1");
    Get(server->url("/redirect/307?to=file:///etc/passwd"), true, "b");
    EXPECT_EQ(recorder->events.back(), "error:error:1");
    // The protocol is refused before any connection is tried: a connection to this port would give
    // another code, such as 7.
    Get("ftp://127.0.0.1:1/x");
    EXPECT_EQ(recorder->events.back(), "error:error:1");
    // Upward is fine.
    EXPECT_EQ(Get(server->url("/redirect/302?to=" + server->tlsUrl("/empty"))), "size:0 size:0 complete");
}

// --- response shapes ---

TEST_F(HttpClientServerTest, InterimContinueBlockIsDropped) {
    // One size event, although two header blocks arrive: the interim 100 block must neither be
    // reported nor leave its status behind.
    EXPECT_EQ(Get(server->url("/continue")), "size:9 complete");
    EXPECT_EQ(Body(*client), "continued");
    EXPECT_EQ(client->GetResponeCode(), 200);
}

TEST_F(HttpClientServerTest, ChunkedBodyWithTrailersIsKept) {
    // Without a Content-Length the size is reported as 2^32 - 1, the unsigned form of -1.
    // GetFileSize then gives what arrived: 4 pieces of 3000 bytes, 12000 in all.
    EXPECT_EQ(Get(server->url("/chunked?pieces=4&size=3000&trailers=1")), "size:4294967295 complete");
    EXPECT_EQ(Body(*client), Pattern(12000));
    EXPECT_EQ(client->GetFileSize(), 12000);
    EXPECT_STREQ(client->GetResponeHeader("Transfer-Encoding"), "chunked");
    EXPECT_EQ(client->GetResponeHeader("X-Trailer"), nullptr) << "trailers are no header block";
}

TEST_F(HttpClientServerTest, HeaderQuirks) {
    // Lower-case Content-Length is not the size.
    EXPECT_EQ(Get(server->url("/raw?data=HTTP/1.1%20200%20OK%0D%0Acontent-length:%202%0D%0A%0D%0Aok")),
              "size:0 complete");
    // libcurl reads the header in any case and so still knows where the body ends; the exact
    // lookup affects just the reported size.
    EXPECT_EQ(Body(*client), "ok");
    // The later duplicate wins; an odd quote joins the following line.
    Get(server->url("/headers?add=X-Dup:%20first&add=X-Dup:%20second&add=X-Odd:%20%22open&add=X-Next:%20v%22"));
    EXPECT_STREQ(client->GetResponeHeader("X-Dup"), "second");
    // The quote opened in X-Odd is closed in X-Next, so the line break between them counts as part
    // of the value. X-Next is swallowed with it and cannot be found on its own.
    EXPECT_STREQ(client->GetResponeHeader("X-Odd"), "\"open\r\nX-Next: v\"");
    EXPECT_EQ(client->GetResponeHeader("X-Next"), nullptr);
    // A huge Content-Length saturates instead of overflowing.
    Get(server->url("/raw?data=HTTP/1.1%20200%20OK%0D%0AContent-Length:%2099999999999%0D%0A%0D%0A"));
    // 99999999999 does not fit in 32 bits and becomes 2^31 - 1. The reply ends without the
    // promised body, so just the first event is of interest here.
    EXPECT_EQ(recorder->events.front(), "size:2147483647");
}

TEST_F(HttpClientServerTest, OversizedHeaderBlockIsBadData) {
    const std::string path = dir / "kept.bin";
    testfs::writeFile(path, "kept");
    // The header value alone has 300 characters, so the block passes 200 bytes before its end is
    // seen. Hence no size event comes before the error.
    CHttpClient::limits().maxHeaderBlockBytes = 200;
    CHttpClient http;
    Recorder events(http);
    ASSERT_TRUE(http.StartDownload(server->url("/headers?add=X-Long:%20" + std::string(300, 'a')), path, "", false));
    ASSERT_TRUE(RunToEnd(http));
    EXPECT_EQ(events.Joined(), "error:error data");
    EXPECT_EQ(testfs::readFile(path), "kept");
}

TEST_F(HttpClientServerTest, HeaderBlockWithoutCrLfEndIsBadData) {
    // libcurl takes lines ended by LF alone; this reader never sees the block end, so it kept no body.
    const std::string lfOnly = server->url("/raw?data=HTTP/1.1%20200%20OK%0AContent-Length:%202%0A%0Aok");
    const std::string path = dir / "kept.bin";
    testfs::writeFile(path, "kept");
    CHttpClient http;
    Recorder events(http);
    ASSERT_TRUE(http.StartDownload(lfOnly, path, "", false));
    ASSERT_TRUE(RunToEnd(http));
    // The transfer succeeds for libcurl, so the missing block end has to be noticed separately;
    // otherwise an empty result would replace the kept file as a success.
    EXPECT_EQ(events.Joined(), "error:error data");
    EXPECT_EQ(testfs::readFile(path), "kept");
    EXPECT_EQ(Get(lfOnly), "error:error data");
}

TEST_F(HttpClientServerTest, StatusLineInAnyCaseOpensItsBlock) {
    // Encoded twice, because two requests decode it. The redirect's query turns %2520 into %20,
    // and the /raw request turns that into a space; %250D%250A becomes CRLF in the same way.
    const std::string lower = "/raw%3Fdata%3Dhttp/1.1%2520200%2520OK%250D%250AContent-Length:%25202%250D%250A%250D%250Aok";
    // After a followed redirect: its block does not stand for the final response.
    const std::string path = dir / "f.bin";
    testfs::writeFile(path, "old");
    CHttpClient http;
    Recorder events(http);
    ASSERT_TRUE(http.StartDownload(server->url("/redirect/301?to=" + lower), path, "", false));
    ASSERT_TRUE(RunToEnd(http));
    // size:0 belongs to the redirect and size:2 to the lower-case block. If that block went
    // unrecognised, the second event would be missing.
    EXPECT_EQ(events.Joined(), "size:0 size:2 complete");
    EXPECT_EQ(testfs::readFile(path), "ok");
    // As the first response of an object's next transfer: the last transfer's headers go.
    ASSERT_TRUE(http.StartDownload(server->url("/headers?add=X-Old:%201"), "", "", false));
    ASSERT_TRUE(RunToEnd(http));
    events.events.clear();
    ASSERT_TRUE(http.StartDownload(server->url("/raw?data=http/1.1%20404%20Not%20Found%0D%0A%0D%0A"), "", "", false));
    ASSERT_TRUE(RunToEnd(http));
    // The object is reused on purpose: a header of the previous transfer could survive if the new
    // status line did not clear the old block.
    EXPECT_EQ(http.GetResponeHeader("X-Old"), nullptr);
    // libcurl calls that status line a 200, whatever its number: no success without a body.
    EXPECT_EQ(events.Joined(), "size:0 error:error data");
}

TEST_F(HttpClientServerTest, OversizedMemoryBodyIsAWriteError) {
    // The limit is inclusive: 60000 bytes fail with 23, libcurl's write error, while exactly 50000
    // pass.
    CHttpClient::limits().maxMemoryBodyBytes = 50000;
    EXPECT_EQ(Get(server->url("/bytes?size=60000")), "size:60000 error:error:23");
    EXPECT_EQ(Get(server->url("/bytes?size=50000")), "size:50000 complete");
}

// --- uploads ---

TEST_F(HttpClientServerTest, UploadSendsTheMultipartBytes) {
    const std::string contents = Pattern(3 * 1024 * 1024);  // large enough for Expect: 100-continue
    const std::string path = dir / "up load.dat";
    testfs::writeFile(path, contents);
    CHttpClient http;
    Recorder events(http);
    ASSERT_TRUE(http.StartUpload(server->url("/upload").c_str(), path.c_str(), "file", "X-Up: 1\r\n"));
    ASSERT_TRUE(RunToEnd(http, 30000));
    ASSERT_EQ(events.events.back(), "complete");
    // In a multipart body each delimiter is two hyphens plus the boundary, so the boundary itself
    // starts with three. The closing delimiter has two more hyphens at its end.
    const std::string expected =
        "-----4bdef3f5944cd7429f0850637418e68b\r\nContent-Disposition: form-data; name=\"file\";filename=\"up "
        "load.dat\"\r\nContent-Type: application/octet-stream\r\n\r\n" +
        contents + "\r\n-----4bdef3f5944cd7429f0850637418e68b--\r\n";
    // EXPECT_TRUE on a comparison keeps a failure from printing two bodies of 3 MB each.
    EXPECT_TRUE(Body(http) == expected) << "the received body differs";
    // The server hands back the request's Expect header here, so this shows that the upload really
    // took the path with an interim response.
    EXPECT_STREQ(http.GetResponeHeader("X-Expect"), "100-continue");
}

TEST_F(HttpClientServerTest, UploadRefusalsStartNothing) {
    testfs::writeFile(dir / "f", "x");
    CHttpClient http;
    Recorder events(http);
    const std::string url = server->url("/upload");
    EXPECT_FALSE(http.StartUpload(url.c_str(), (dir / "missing").c_str(), "f", ""));
    EXPECT_FALSE(http.StartUpload(url.c_str(), dir.path().c_str(), "f", "")) << "a directory";
    // A quote or line break in the field name would end the quoted value or the header line in the
    // multipart head and change its structure.
    EXPECT_FALSE(http.StartUpload(url.c_str(), (dir / "f").c_str(), "a\"b", ""));
    EXPECT_FALSE(http.StartUpload(url.c_str(), (dir / "f").c_str(), "a\r\nb", ""));
    EXPECT_FALSE(http.IsActive());
    // A refused upload leaves a running transfer alone.
    ASSERT_TRUE(http.StartDownload(server->url("/bytes?size=10"), "", "", false));
    // The file has to be checked before the running transfer is ended; the other order would lose
    // the download for an upload that never starts.
    EXPECT_FALSE(http.StartUpload(url.c_str(), (dir / "missing").c_str(), "f", ""));
    ASSERT_TRUE(RunToEnd(http));
    EXPECT_EQ(events.Joined(), "size:10 complete");
}

TEST_F(HttpClientServerTest, UploadFileNameIsThePartAfterTheLastSeparator) {
    ASSERT_EQ(mkdir((dir / "a").c_str(), 0755), 0);
    // On this platform a backslash is an ordinary character, so b\c.dat is one file in a. The sent
    // name is still cut after the backslash, leaving c.dat.
    testfs::writeFile(dir / "a/b\\c.dat", "z");
    CHttpClient http;
    Recorder events(http);
    ASSERT_TRUE(http.StartUpload(server->url("/upload").c_str(), (dir / "a/b\\c.dat").c_str(), "f", nullptr));
    ASSERT_TRUE(RunToEnd(http));
    EXPECT_NE(Body(http).find("filename=\"c.dat\""), std::string::npos);
}

// --- progress ---

uint32_t fakeTicks = 0;
// Time moves 10 ms with each call, whatever the clock does. Speeds in bytes per second are then
// multiples of 100: 1024 bytes between two samples give 1024 / 0.01 = 102400.
uint32_t steppingTick() { return fakeTicks += 10; }

TEST_F(HttpClientServerTest, ProgressSpeedIsBytesSinceTheLastSampleOverItsTime) {
    CHttpClient::setTickSource(steppingTick);
    // Eight pieces with pauses between them make several progress samples likely, and the check
    // below needs at least two.
    Get(server->url("/slow?size=8192&piece=1024&delay=20"));
    ASSERT_EQ(recorder->events.back(), "complete");
    ASSERT_GE(recorder->progress.size(), 2u);
    unsigned previous = 0;
    for (const Recorder::Progress& p : recorder->progress) {
        EXPECT_EQ(p.total, 8192u);
        EXPECT_GE(p.now, previous);
        // Every sample is 10 ms after the last one, reported or not; only reported ones are seen here.
        EXPECT_EQ(static_cast<int64_t>(p.speed) % 100, 0);
        previous = p.now;
    }
    EXPECT_EQ(recorder->progress.back().now, 8192u);
    EXPECT_GT(recorder->progress.front().speed, 0.0);
}

// --- network and TLS errors ---

uint16_t closedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, so the system picks a free one at bind and getsockname reads it back.
    // The socket never listens and is closed, so a connection to that port is refused.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

TEST_F(HttpClientServerTest, NetworkErrorsCarryLibcurlCodes) {
    // libcurl's codes: 7 for a failed connection, 52 for a reply without any data, 18 for a body
    // cut short and 3 for a malformed URL.
    EXPECT_EQ(Get("http://127.0.0.1:" + std::to_string(closedPort()) + "/"), "error:error:7");
    EXPECT_EQ(Get(server->url("/drop")), "error:error:52");
    EXPECT_EQ(Get(server->url("/drop?after=headers")), "size:1000 error:error:18");
    EXPECT_EQ(Get(server->url("/chunked?truncate=1")), "size:4294967295 error:error:18");
    // StartDownload still returns true for this text, which Get checks; the bad URL comes out as
    // an error event.
    EXPECT_EQ(Get("not a url"), "error:error:3");
}

TEST_F(HttpClientServerTest, TimeOutEndsWithError28) {
    CHttpClient::limits().timeoutSeconds = 1;
    EXPECT_EQ(Get(server->url("/sleep?ms=3000")), "error:error:28");
    // An upload has no time-out, but the transfer its redirect restarts is a download like any other.
    testfs::writeFile(dir / "up", "x");
    CHttpClient http;
    Recorder events(http);
    // The encoded target decodes to /sleep?ms=3000, longer than the limit of one second. size:0 is
    // the redirect's block, and the time-out then hits the restarted transfer.
    ASSERT_TRUE(http.StartUpload(server->url("/redirect/307?to=/sleep%3Fms%3D3000").c_str(), (dir / "up").c_str(),
                                 "f", ""));
    ASSERT_TRUE(RunToEnd(http));
    EXPECT_EQ(events.Joined(), "size:0 error:error:28");
}

TEST_F(HttpClientServerTest, UnverifiedPeersAreRefused) {
    // The test CA is still set here, so the chain is accepted and the host name alone causes 60,
    // libcurl's code for a failed peer verification.
    EXPECT_EQ(Get(server->otherNameUrl("/empty")), "error:error:60") << "wrong host";
    // The setting changes between two transfers and has to count for the next one, so a handle
    // must not carry on with an earlier CA file.
    hostos::setTlsCaFile(HttpTestServer::strangerCaFile());
    EXPECT_EQ(Get(server->tlsUrl("/empty")), "error:error:60") << "unknown CA";
    hostos::setTlsCaFile("");
    EXPECT_EQ(Get(server->tlsUrl("/empty")), "error:error:60") << "the system's bundle knows no test CA";
}

// --- ending and starting from inside callbacks ---

TEST_F(HttpClientServerTest, CancelInsideItsOwnCallbackStopsEverything) {
    const std::string path = dir / "c.bin";
    CHttpClient http;
    Recorder events(http);
    // The first event is the size, so the cancel happens while libcurl is still inside its own
    // callback, before any progress or completion.
    events.then = [&](const std::string&) { http.CancelDownload(); };
    ASSERT_TRUE(http.StartDownload(server->url("/bytes?size=2000000"), path, "", false));
    ASSERT_TRUE(RunToEnd(http));
    // One more update after the end would bring out a callback that was still queued.
    UpdateList::global().Update(0);
    EXPECT_EQ(events.Joined(), "size:2000000");
    EXPECT_TRUE(events.progress.empty());
    EXPECT_FALSE(testfs::exists(path));
    EXPECT_FALSE(CHttpManager::getInstance()->IsActive());
}

TEST_F(HttpClientServerTest, RestartInsideACallbackReplacesTheTransfer) {
    CHttpClient http;
    Recorder events(http);
    bool restarted = false;
    events.then = [&](const std::string&) {
        // The hook also runs for the events of the second transfer; without the flag each of them
        // would start yet another one.
        if (restarted) return;
        restarted = true;
        EXPECT_TRUE(http.StartDownload(server->url("/bytes?size=7"), "", "", false));
    };
    ASSERT_TRUE(http.StartDownload(server->url("/bytes?size=500000"), "", "", false));
    ASSERT_TRUE(RunToEnd(http));
    EXPECT_EQ(events.Joined(), "size:500000 size:7 complete");
    EXPECT_EQ(Body(http), Pattern(7));
}

TEST_F(HttpClientServerTest, CancelOfAnotherTransferInsideACallback) {
    CHttpClient held, fast;
    Recorder heldEvents(held), fastEvents(fast);
    ASSERT_TRUE(held.StartDownload(server->url("/hold?key=other&size=10&send=2"), "", "", false));
    ASSERT_TRUE(PumpUntil([&] { return !heldEvents.events.empty(); }));
    // The hook runs for the size and again for complete, so the second cancel meets an idle object
    // and must do nothing.
    fastEvents.then = [&](const std::string&) { held.CancelDownload(); };
    ASSERT_TRUE(fast.StartDownload(server->url("/bytes?size=5"), "", "", false));
    ASSERT_TRUE(RunToEnd(fast));
    server->release("other");
    EXPECT_FALSE(held.IsActive());
    // The server was released after the cancel, so data for the held transfer could still arrive;
    // these updates would show it as an event.
    for (int i = 0; i < 20; ++i) UpdateList::global().Update(0);
    EXPECT_EQ(heldEvents.Joined(), "size:10");
    EXPECT_EQ(fastEvents.Joined(), "size:5 complete");
}

TEST_F(HttpClientServerTest, StartOfAnotherTransferInsideACallback) {
    CHttpClient first, other;
    Recorder firstEvents(first), otherEvents(other);
    firstEvents.then = [&](const std::string& event) {
        // The hook acts on one event alone, so the other transfer starts once, in the middle of
        // the first one's poll.
        if (event == "size:5") {
            EXPECT_TRUE(other.StartDownload(server->url("/bytes?size=6"), "", "", false));
        }
    };
    ASSERT_TRUE(first.StartDownload(server->url("/bytes?size=5"), "", "", false));
    // Which transfer ends first is not fixed, so the wait covers both.
    ASSERT_TRUE(PumpUntil([&] { return firstEvents.Ended() && otherEvents.Ended(); }));
    EXPECT_EQ(firstEvents.Joined(), "size:5 complete");
    EXPECT_EQ(otherEvents.Joined(), "size:6 complete");
    EXPECT_EQ(Body(other), Pattern(6));
}

TEST_F(HttpClientServerTest, ErrorFoundInsideACallbackIsReportedOnce) {
    testfs::writeFile(dir / "plain", "x");
    CHttpClient http;
    Recorder events(http);
    ASSERT_TRUE(http.StartDownload(server->url("/bytes?size=100000"), dir / "plain/f", "", false));
    ASSERT_TRUE(RunToEnd(http));
    // The body is larger than what libcurl delivers in one piece, so more data may follow the
    // failed file creation. Neither that nor later updates may repeat the error.
    for (int i = 0; i < 5; ++i) UpdateList::global().Update(0);
    EXPECT_EQ(events.Joined(), "size:100000 error:创建文件[" + dir / "plain/f" + "]失败！");
}

TEST_F(HttpClientServerTest, TwoTransfersEndingInOnePoll) {
    CHttpClient first, second;
    Recorder firstEvents(first), secondEvents(second);
    // Both transfers wait on the same key, so a single release lets them end together.
    ASSERT_TRUE(first.StartDownload(server->url("/hold?key=both&size=3"), "", "", false));
    ASSERT_TRUE(second.StartDownload(server->url("/hold?key=both&size=4"), "", "", false));
    ASSERT_TRUE(PumpUntil([&] { return !firstEvents.events.empty() && !secondEvents.events.empty(); }));
    server->release("both");
    // No update runs during the sleep, so both endings are waiting when the one call below polls.
    // That call has to handle every finished transfer, not just the first it finds.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    UpdateList::global().Update(0);
    EXPECT_EQ(firstEvents.Joined(), "size:3 complete");
    EXPECT_EQ(secondEvents.Joined(), "size:4 complete");
}

TEST_F(HttpClientServerTest, ManagerIsActiveExactlyWhileTransfersRun) {
    CHttpManager& manager = *CHttpManager::getInstance();
    EXPECT_FALSE(manager.IsActive());
    CHttpClient http;
    Recorder events(http);
    int chained = 0;
    events.then = [&](const std::string& event) {
        // The counter rises on complete events alone, so the first one starts a second transfer
        // and the next one starts nothing.
        if (event == "complete" && chained++ == 0) {
            EXPECT_TRUE(http.StartDownload(server->url("/bytes?size=3"), "", "", false));
        }
    };
    ASSERT_TRUE(http.StartDownload(server->url("/bytes?size=5"), "", "", false));
    EXPECT_TRUE(manager.IsActive());
    ASSERT_TRUE(PumpUntil([&] { return chained == 1; }));
    EXPECT_TRUE(manager.IsActive()) << "a transfer started from onComplete keeps it active";
    ASSERT_TRUE(RunToEnd(http));
    EXPECT_FALSE(manager.IsActive());
    ASSERT_TRUE(http.StartDownload(server->url("/hold?key=never&size=3"), "", "", false));
    EXPECT_TRUE(manager.IsActive());
    http.CancelDownload();
    // The manager leaves the update list within the cancel itself; no update runs in between.
    EXPECT_FALSE(manager.IsActive());
    EXPECT_EQ(manager.HandleCount(), 0u);
}

TEST_F(HttpClientServerTest, StartOnARunningObjectReplacesItsTransfer) {
    const std::string path = dir / "first.bin";
    CHttpClient http;
    Recorder events(http);
    ASSERT_TRUE(http.StartDownload(server->url("/hold?key=replaced&size=1000&send=10"), path, "", false));
    // The temporary file shows that the first transfer is already writing, so the replacement has
    // to close a file in use.
    ASSERT_TRUE(PumpUntil([&] { return testfs::exists(path + "_"); }));
    ASSERT_TRUE(http.StartDownload(server->url("/bytes?size=5"), "", "", false));
    EXPECT_EQ(CHttpManager::getInstance()->HandleCount(), 1u) << "the first handle is gone";
    server->release("replaced");
    ASSERT_TRUE(RunToEnd(http));
    for (int i = 0; i < 10; ++i) UpdateList::global().Update(0);
    EXPECT_EQ(events.Joined(), "size:1000 size:5 complete");
    EXPECT_EQ(Body(http), Pattern(5));
    // The replaced transfer never completed, so its part must not be renamed to the final name,
    // even after the server's release.
    EXPECT_FALSE(testfs::exists(path));
}

TEST_F(HttpClientServerTest, HandleThatLibcurlRefusesIsNoTransfer) {
    CHttpClient http;
    // libcurl takes no URL longer than 8 MB.
    EXPECT_FALSE(http.StartDownload(server->url("/" + std::string(9 << 20, 'a')), "", "", false));
    // 9 << 20 is 9437184 letters, past the limit. Unlike the malformed URL, which fails by an
    // event, this start returns false and must leave neither an active object nor an active
    // manager.
    EXPECT_FALSE(http.IsActive());
    EXPECT_FALSE(CHttpManager::getInstance()->IsActive());
}

TEST_F(HttpClientServerTest, ScriptFinishOfARunningTransfer) {
    CHttpClient http;
    Recorder events(http);
    ASSERT_TRUE(http.StartDownload(server->url("/hold?key=never&size=100&send=10"), "", "", false));
    ASSERT_TRUE(PumpUntil([&] { return !events.events.empty(); }));
    // Called from outside, while the server still holds the transfer open with 10 of its 100 bytes
    // sent.
    http.OnFinished(0);
    EXPECT_FALSE(http.IsActive());
    EXPECT_EQ(events.Joined(), "size:100") << "a script's success is a cancel";
    ASSERT_TRUE(http.StartDownload(server->url("/hold?key=never&size=100"), "", "", false));
    // A code other than 0 ends the running transfer and is reported in the same form as one from
    // libcurl.
    http.OnFinished(28);
    EXPECT_EQ(events.events.back(), "error:error:28");
    http.OnFinished(5);
    EXPECT_EQ(events.events.back(), "error:error:28") << "nothing on an idle object";
}

}  // namespace
