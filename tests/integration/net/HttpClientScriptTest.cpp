// The script class "CHttpClient" against the loopback HTTP test server, driven by scripts: the callbacks
// with their arguments and `this`, their clearing, a callback that throws while the transfer goes on,
// what GetData, GetResponeHeader and GetResponeHeaderMap give, POST bodies and headers from script text,
// uploads, a cancel from inside a callback, and the runtime's teardown with transfers still running.
#include <algorithm>
#include <string>

#include "Classes/Common/jsbinding/jsb_httpClientsocket_auto.h"
#include "Classes/Common/net/HttpManager.h"
#include "tests/integration/net/HttpTransferRecorder.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TempDirectory.h"
#include "tests/unit/jsb/JsTestSupport.h"

namespace {

// Prelude evaluated before each test's own script. The complete and error callbacks set ended,
// while size and progress leave it alone, so a wait on ended outlasts the headers. Nothing here
// sets it back to false: a second transfer in one test has to do that first. A complete entry
// carries two identity checks, so complete:true:true means that both the first argument and this
// were h.
constexpr const char* kRecorder = R"(
var log = [], progress = [], ended = false;
function record(h) {
    h.setCallback(function (o) { log.push('complete:' + (o === h) + ':' + (this === h)); ended = true; },
                  function (o, total, now, speed) { progress.push([total, now, typeof speed]); },
                  function (o, text) { log.push('error:' + text); ended = true; },
                  function (o, size) { log.push('size:' + size); });
    return h;
}
var h = record(new CHttpClient());
)";

class HttpClientScriptTest : public JsTest {
  protected:
    // The class has to be registered before the prelude runs, because the prelude constructs a
    // CHttpClient. The prelude holds just declarations and so evaluates to undefined; the base
    // line ends in 'ok' to give it a value to compare.
    void SetUp() override {
        JsTest::SetUp();
        ASSERT_TRUE(server->started());
        register_all_httpClientsocket_helper(cx(), global());
        ASSERT_EQ(eval(kRecorder), "undefined");
        ASSERT_EQ(eval("var base = '" + server->url("") + "'; 'ok'"), "ok");
    }
    // The base teardown comes first because ending the runtime is what cancels transfers a test
    // left running; counting handles before it would fail such a test.
    void TearDown() override {
        JsTest::TearDown();
        EXPECT_EQ(CHttpManager::getInstance()->HandleCount(), 0u) << "teardown left a transfer running";
    }

    // Updates until the script condition holds; false after the time limit.
    bool UpdateUntil(const std::string& condition) {
        // The comparison is with the text "true", so a condition must yield a boolean. A bare
        // log.length would evaluate to a number and wait out the time limit.
        return httptest::PumpUntil([&] { return eval(condition) == "true"; });
    }

    HttpTestServer* const server = &HttpTestServer::shared();
    testfs::TempDirectory dir;
};

TEST_F(HttpClientScriptTest, MemoryTransferThroughTheScriptClass) {
    // %C3%A9 is é in UTF-8, so the body is 6 bytes but 5 characters; the sizes below count bytes.
    ASSERT_EQ(eval("h.StartDownload(base + '/status/200?body=h%C3%A9llo')"), "true");
    ASSERT_TRUE(UpdateUntil("ended"));
    EXPECT_EQ(eval("log.join()"), "size:6,complete:true:true");
    EXPECT_EQ(eval("[h.GetData(), h.GetFileSize(), h.GetResponeCode(), h.GetCompleteSize()].join()"),
              "héllo,6,200,6");
    // Lookup by name is case-sensitive and a missing header is null. String is mapped over the
    // results because join would turn null into an empty text.
    EXPECT_EQ(eval("[h.GetResponeHeader('Content-Length'), h.GetResponeHeader('content-length')].map(String).join()"),
              "6,null");
    EXPECT_EQ(eval("var m = h.GetResponeHeaderMap(); [m['Content-Type'], Object.keys(m).length > 2].join()"),
              "text/plain,true");
    EXPECT_EQ(eval("progress.length > 0 && progress[progress.length - 1].join()"), "6,6,number");
    EXPECT_EQ(eval("typeof h.GetDownloadSpeed()"), "number");
}

TEST_F(HttpClientScriptTest, FileTransferHasNoDataInMemory) {
    const std::string path = dir / "f.bin";
    ASSERT_EQ(eval("h.StartDownload(base + '/bytes?size=1000', '" + path + "')"), "true");
    ASSERT_TRUE(UpdateUntil("ended"));
    // The empty GetData result shows as nothing between two commas in the joined text.
    EXPECT_EQ(eval("[log.join(), h.GetData(), h.GetFileName() === '" + path + "', h.GetFileSize()].join()"),
              "size:1000,complete:true:true,,true,1000");
    EXPECT_EQ(testfs::readFile(path), httptest::Pattern(1000));
}

TEST_F(HttpClientScriptTest, ErrorTextsAndUnsignedSizesReachTheScript) {
    ASSERT_EQ(eval("h.StartDownload(base + '/status/404?body=x')"), "true");
    ASSERT_TRUE(UpdateUntil("ended"));
    EXPECT_EQ(eval("log.join()"), "size:1,error:资源没有找到！");
    // ended is still true from the 404, so without this reset the next wait would return before
    // the transfer had run.
    EXPECT_EQ(eval("ended = false; log = []; h.StartDownload(base + '/chunked?pieces=1&size=10')"), "true");
    ASSERT_TRUE(UpdateUntil("ended"));
    // A chunked response announces no length. The script then gets 2^32 - 1, which is -1 as an
    // unsigned 32-bit number, while GetFileSize gives the 10 bytes received.
    EXPECT_EQ(eval("log.join() + ' ' + h.GetFileSize()"), "size:4294967295,complete:true:true 10");
}

TEST_F(HttpClientScriptTest, ClearedCallbacksPassSilently) {
    // The 5 in the size position is no function and has to be passed over like the nulls beside
    // it.
    ASSERT_EQ(eval("h.setCallback(function () { log.push('complete'); ended = true; }, null, null, 5);"
                   " h.StartDownload(base + '/bytes?size=10')"),
              "true");
    ASSERT_TRUE(UpdateUntil("ended"));
    EXPECT_EQ(eval("log.join() + ' ' + progress.length"), "complete 0");
    ASSERT_EQ(eval("ended = false; h.setCallback(null, null, null, null); h.StartDownload(base + '/status/404')"),
              "true");
    // With all four callbacks cleared nothing can set ended, so the wait goes by the response
    // code, which was 200 after the first transfer.
    ASSERT_TRUE(UpdateUntil("h.GetResponeCode() === 404"));
    EXPECT_EQ(eval("log.join()"), "complete");
}

TEST_F(HttpClientScriptTest, ThrowingCallbackIsReportedAndTheTransferGoesOn) {
    // The size handler throws before any body is kept, so the complete callback and the full 100
    // bytes show that the exception did not stop the transfer.
    ASSERT_EQ(eval("h.setCallback(function () { ended = true; }, null, null,"
                   " function () { throw new Error('size handler broke'); });"
                   " h.StartDownload(base + '/bytes?size=100')"),
              "true");
    ASSERT_TRUE(UpdateUntil("ended"));
    EXPECT_EQ(eval("h.GetData().length + ' ' + h.GetFileSize()"), "100 100");
    // The message is searched for inside the log lines, since a report may put other text around
    // it.
    const bool reported = std::any_of(logLines().begin(), logLines().end(), [](const std::string& line) {
        return line.find("size handler broke") != std::string::npos;
    });
    EXPECT_TRUE(reported);
}

// The header text mixes CRLF and LF, a blank line and blanks around a header; it must arrive as
// two adjacent clean lines. The body a=ü is 4 bytes, so the given length of 100 comes down to 4.
TEST_F(HttpClientScriptTest, PostBodyAndHeadersFromScriptText) {
    // The length counts the UTF-8 bytes and is clamped to them.
    ASSERT_EQ(eval("h.StartDownload(base + '/echo', '', 'X-A: 1\\r\\n\\n  X-B: 2  \\n', true, 'a=\u00fc', 100)"),
              "true");
    ASSERT_TRUE(UpdateUntil("ended"));
    const std::string echo = eval("h.GetData()");
    EXPECT_EQ(echo.substr(0, echo.find("\r\n")), "POST /echo HTTP/1.1");
    EXPECT_NE(echo.find("\r\nX-A: 1\r\nX-B: 2\r\n"), std::string::npos) << echo;
    EXPECT_EQ(echo.substr(echo.find("\r\n\r\n") + 4), "a=ü");
    // A POST without a body sends an empty one.
    ASSERT_EQ(eval("ended = false; h.StartDownload(base + '/echo', '', '', true)"), "true");
    ASSERT_TRUE(UpdateUntil("ended"));
    const std::string empty = eval("h.GetData()");
    EXPECT_NE(empty.find("Content-Length: 0\r\n"), std::string::npos) << empty;
    // Ending on the blank line after the headers shows that no body byte followed.
    EXPECT_EQ(empty.substr(empty.size() - 4), "\r\n\r\n");
}

TEST_F(HttpClientScriptTest, UploadFromScript) {
    testfs::writeFile(dir / "u.txt", "upload me");
    ASSERT_EQ(eval("h.StartUpload(base + '/upload', '" + dir / "u.txt" + "', 'file', 'X-Up: 1\\r\\n')"), "true");
    ASSERT_TRUE(UpdateUntil("ended"));
    EXPECT_EQ(eval("var d = h.GetData(); [d.indexOf('filename=\"u.txt\"') > 0, d.indexOf('upload me') > 0].join()"),
              "true,true");
}

TEST_F(HttpClientScriptTest, CancelFromInsideACallback) {
    // The cancel goes through this, so it also depends on the callback being bound to the client
    // object.
    ASSERT_EQ(eval("h.setCallback(function () { log.push('complete'); }, null, null,"
                   " function (o, size) { log.push('size:' + size); this.CancelDownload(); ended = true; });"
                   " h.StartDownload(base + '/bytes?size=200000')"),
              "true");
    ASSERT_TRUE(UpdateUntil("ended"));
    // Further updates give a late complete callback the chance to show up before the log is
    // checked.
    for (int i = 0; i < 10; ++i) UpdateList::global().Update(0);
    EXPECT_EQ(eval("log.join()"), "size:200000");
    EXPECT_EQ(CHttpManager::getInstance()->HandleCount(), 0u);
}

TEST_F(HttpClientScriptTest, TeardownCancelsAndClearsTheRuntimesTransfers) {
    ASSERT_EQ(eval("var g = record(new CHttpClient()); g.StartDownload(base + '/hold?key=teardown&size=10&send=1');"
                   " h.StartDownload(base + '/hold?key=teardown&size=10')"),
              "true");
    // Both objects write to the same log. Two entries are the two size events, so both transfers
    // have their headers and are still held open by the server.
    ASSERT_TRUE(UpdateUntil("log.length == 2"));
    EXPECT_EQ(CHttpManager::getInstance()->HandleCount(), 2u);
    // The fixture's teardown runs the runtime-teardown listeners; its check finds no handle left.
}

}  // namespace
