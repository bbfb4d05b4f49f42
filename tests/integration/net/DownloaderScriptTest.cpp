// The script object "c_Downloader" in a real script host against the loopback server, frames run by the
// test: ids and the objects' properties, where files are saved in both naming modes, failures that leave
// files alone, cancels and destoryInstance from inside callbacks, a restart with downloads running, a
// callback that is not a function, the argument-count texts and the name rules.
#include <gtest/gtest.h>

#include <jsapi.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Classes/Common/crypto/Md5Digester.h"
#include "Classes/Common/net/c_Downloader.h"
#include "Classes/Common/net/c_DownloaderBinding.h"
#include "manual/ScriptingCore.h"
#include "platform/engine/Application.h"
#include "platform/engine/Director.h"
#include "platform/engine/FileUtils.h"
#include "platform/engine/GLView.h"
#include "platform/engine/ScriptEngineManager.h"
#include "platform/os/TlsSettings.h"
#include "tests/integration/scripthost/ScriptHostFixture.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TempDirectory.h"

namespace fs = std::filesystem;

namespace {

// Helpers of every test script: `log` collects what the callbacks saw, `inDownload` tells whether a
// callback ran inside a call of "download".
const char* const kMainScript = R"(
var log = [];
var inDownload = false;
function note(tag) {
    return function (o) {
        if (inDownload) log.push('inside download');
        log.push(tag + ' ' + JSON.stringify(o));
    };
}
function start(url, path, pathIsFile) {
    inDownload = true;
    var id = c_Downloader.download(url, path, note('end'), function () {}, 0, pathIsFile || 0);
    inDownload = false;
    return id;
}
function ends() { return log.filter(function (l) { return l.indexOf('end ') === 0; }).length; }
// The completion object of the download of url, as "result,code,has errMsg,has savedFilePath".
function endOf(url) {
    for (var i = 0; i < log.length; ++i) {
        if (log[i].indexOf('end ') !== 0) continue;
        var o = JSON.parse(log[i].substring(4));
        if (o.url === url) return [o.result, o.code, o.errMsg.length > 0, 'savedFilePath' in o].join();
    }
    return 'no end';
}
function errMsgOf(url) {
    for (var i = 0; i < log.length; ++i) {
        var o = JSON.parse(log[i].substring(4));
        if (o.url === url) return o.errMsg;
    }
    return '';
}
var errors = [];
function __load_script_failed_callback(text) { errors.push(text); }
)";

// Launches the way the program does: a window (headless), the script host with the module's hook, the
// main script; and again at every restart.
class DownloaderApplication : public cocos2d::Application {
  public:
    // SetUp calls this directly for the first launch. A script restart arrives here again and gets
    // a runtime with c_Downloader registered and main.js freshly run.
    bool onLaunchFinished() override {
        cocos2d::Director* director = cocos2d::Director::getInstance();
        // A restart finds the view of the first launch still set and keeps it, so only the first
        // pass creates one.
        if (director->getOpenGLView() == nullptr) {
            director->setOpenGLView(cocos2d::HeadlessGLView::create("test", cocos2d::Size(64, 64)));
        }
        ScriptingCore* host = getScriptHost();
        // The hook goes in before the host is started, so that the object c_Downloader exists by
        // the time scripts run.
        host->addRegistrationHook(register_c_Downloader);
        host->startScriptHost();
        cocos2d::ScriptEngineManager::getInstance()->setScriptEngine(host);
        // The outcome of main.js is the outcome of the launch; SetUp asserts it, so a main script
        // that does not load stops the test before its body.
        return host->loadAndRunScript("main.js");
    }
    void onEnterBackground() override {}
    void onEnterForeground() override {}
};

// Each test gets its own server, application and script host, but the working directory,
// XDG_DATA_HOME, the certificate file and the downloader instance belong to the whole process.
// SetUp points them at the test's temporary directory and server, and TearDown undoes that, so
// that a test cannot see what an earlier one left.
class DownloaderScriptTest : public ScriptHostTest {
  protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        hostInManager = true;
        ASSERT_TRUE(server.started());
        // Remembered before the change below, because TearDown has to return there.
        previous_ = fs::current_path();
        fs::current_path(path(""));  // the root of relative paths
        // Set before getWritablePath is asked, since the answer is expected to lie below this
        // directory. Otherwise the tests would save outside their temporary directory.
        setenv("XDG_DATA_HOME", path("data").c_str(), 1);
        writable = cocos2d::FileUtils::getInstance()->getWritablePath();
        ASSERT_EQ(writable, path("data/downloader_script_tests/"));
        writeFile("main.js", kMainScript);
        // With this file in place the server's certificates can be verified;
        // FailuresLeaveFilesAlone later swaps in another one to make the same server fail.
        hostos::setTlsCaFile(HttpTestServer::caFile());
        ASSERT_TRUE(application.onLaunchFinished());
    }

    void TearDown() override {
        // Runs first, while the script host is still up, because downloads that a test left
        // running hold callbacks into it. It also makes the ids of the next test start at 1 again.
        c_Downloader::destroyInstance();
        hostos::setTlsCaFile("");
        unsetenv("XDG_DATA_HOME");
        // Leaves the temporary directory before the base class cleans up.
        fs::current_path(previous_);
        ScriptHostTest::TearDown();
    }

    // The pause gives the transfers and the server real time between frames. frames(30) therefore
    // lasts at least 60 milliseconds, which is how the tests give an unwanted callback the chance
    // to show itself.
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            runFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // Runs frames until the script condition holds (ten seconds at most).
    bool until(const std::string& condition) {
        // The condition is looked at before each frame, so one that already holds costs no frame.
        // It has to evaluate to a boolean: eval returns text, and only "true" counts, so a bare
        // number such as 1 would wait out the full ten seconds.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < limit) {
            if (eval(condition) == "true") return true;
            frames(1);
        }
        return false;
    }

    // Nothing is escaped, so the text must not contain a single quote or a backslash.
    std::string quoted(const std::string& text) { return "'" + text + "'"; }

    // The file name expected when a download is saved under its hashed name: the digest of the
    // whole URL, query included.
    static std::string md5(const std::string& text) { return MD5(text).hexdigest(); }

    HttpTestServer server;
    // Ends in a slash, so tests append relative names to it directly.
    std::string writable;
    DownloaderApplication application;

  private:
    fs::path previous_;
};

// getOwnPropertyNames also lists properties that are not enumerable, so the first check pins the
// full set and its order. The second shows that scripts can neither overwrite nor delete the
// functions, and that each reports a length of 0 although some need arguments.
TEST_F(DownloaderScriptTest, ObjectAndFunctionsHaveTheirAttributes) {
    EXPECT_EQ(eval("Object.getOwnPropertyNames(c_Downloader).join()"),
              "download,cancel,getCachePath,destoryInstance,downloadWithOriginName");
    EXPECT_EQ(eval("Object.getOwnPropertyNames(c_Downloader).map(function (n) {"
                   " var d = Object.getOwnPropertyDescriptor(c_Downloader, n);"
                   " return [d.writable, d.enumerable, d.configurable, d.value.length].join('/'); }).join()"),
              "false/false/false/0,false/false/false/0,false/false/false/0,false/false/false/0,"
              "false/false/false/0");
}

TEST_F(DownloaderScriptTest, IdsCountFromOneAgainAfterDestoryInstance) {
    const std::string url = quoted(server.url("/bytes?size=10"));
    EXPECT_EQ(eval("[start(" + url + ", ''), start(" + url + ", '')].join()"), "1,2");
    EXPECT_EQ(eval("c_Downloader.destoryInstance(); start(" + url + ", '')"), "1");
    ASSERT_TRUE(until("ends() == 1"));
    // The one end seen so far is that of the third download. Ten more frames would bring the count
    // to 2 or 3 if either of the first two still reported.
    frames(10);
    EXPECT_EQ(eval("ends()"), "1") << "the destroyed instance's downloads say nothing";
}

TEST_F(DownloaderScriptTest, CompletionAndProgressObjects) {
    const std::string url = server.url("/slow?size=60000&piece=20000&delay=30");
    eval("var seen = []; c_Downloader.download('" + url + "', 'sub', note('end'), function (p) {"
         " seen.push(p); }, 0, 0);");
    ASSERT_TRUE(until("ends() == 1"));
    const std::string saved = writable + "sub/" + md5(url);
    // JSON.stringify writes properties in the order they were created, so comparing the whole text
    // pins the order as well as the values.
    EXPECT_EQ(eval("log[0]"), "end {\"result\":true,\"id\":1,\"url\":\"" + url +
                                  "\",\"code\":0,\"errMsg\":\"\",\"savedFilePath\":\"" + saved + "\"}");
    EXPECT_EQ(eval("var o = JSON.parse(log[0].substring(4)); 1"), "1");
    // join turns everything into text, so the typeof entries are what tell the number in progress
    // from the two byte counts, which are strings. The last call must report 100 with 60000 of
    // 60000 bytes.
    EXPECT_EQ(eval("var p = seen[seen.length - 1]; [Object.keys(p).join(), typeof p.progress,"
                   " typeof p.receivedBytes, typeof p.totalBytes, p.progress, p.receivedBytes, p.totalBytes].join()"),
              "progress,receivedBytes,totalBytes,number,string,string,100,60000,60000");
    // Completion and progress properties: enumerable and permanent, not read-only.
    eval("var kept; c_Downloader.download('" + server.url("/empty") +
         "', '', function (o) { kept = o; }, function () {}, 0, 0);");
    ASSERT_TRUE(until("kept !== undefined"));
    EXPECT_EQ(eval("Object.keys(kept).map(function (n) { var d = Object.getOwnPropertyDescriptor(kept, n);"
                   " return [n, d.writable, d.enumerable, d.configurable].join('/'); }).join()"),
              "result/true/true/false,id/true/true/false,url/true/true/false,code/true/true/false,"
              "errMsg/true/true/false,savedFilePath/true/true/false");
    EXPECT_EQ(testfs::readFile(writable + md5(server.url("/empty"))), "") << "a zero-byte file";
    EXPECT_TRUE(fs::exists(writable + md5(server.url("/empty"))));
}

TEST_F(DownloaderScriptTest, SavedPathsAreTheCachePaths) {
    const std::string a = server.url("/bytes?size=3000");
    const std::string b = server.url("/bytes?size=2000&name=pic.png");
    // Made by the test because a path that names a file does not get its directory created, unlike
    // the cache directories below the writable path.
    fs::create_directories(path("given"));
    eval("var saved = {}; function keep(tag) { return function (o) { saved[tag] = o.savedFilePath; }; }"
         "c_Downloader.download('" + a + "', 'cache/a', keep('md5'), function () {}, 0, 0);"
         "c_Downloader.downloadWithOriginName('" + b + "', 'cache/b', keep('origin'));"
         "c_Downloader.download('" + a + "', 'given/file.bin', keep('file'), function () {}, 0, 1);");
    ASSERT_TRUE(until("Object.keys(saved).length == 3"));
    EXPECT_EQ(eval("saved.md5 == c_Downloader.getCachePath('" + a + "', 'cache/a', 0)"), "true");
    EXPECT_EQ(eval("saved.origin == c_Downloader.getCachePath('" + b + "', 'cache/b', 1)"), "true");
    EXPECT_EQ(eval("saved.md5"), writable + "cache/a/" + md5(a));
    // The original name is all that follows the last slash of the URL, so the query string becomes
    // part of the file name.
    EXPECT_EQ(eval("saved.origin"), writable + "cache/b/bytes?size=2000&name=pic.png");
    // A path given as a file is reported back as it was passed, relative to the working directory
    // and not to the writable path.
    EXPECT_EQ(eval("saved.file"), "given/file.bin");
    EXPECT_EQ(fs::file_size(writable + "cache/a/" + md5(a)), 3000u);
    EXPECT_EQ(fs::file_size(writable + "cache/b/bytes?size=2000&name=pic.png"), 2000u);
    EXPECT_EQ(fs::file_size(path("given/file.bin")), 3000u);
    // getCachePath makes the directory; null and undefined are texts of their own.
    EXPECT_EQ(eval("c_Downloader.getCachePath('u', 'made/here', 0)"), writable + "made/here/" + md5("u"));
    EXPECT_TRUE(fs::is_directory(writable + "made/here"));
    EXPECT_EQ(eval("c_Downloader.getCachePath(null, undefined, 1)"), writable + "undefined/null");
}

TEST_F(DownloaderScriptTest, FailuresLeaveFilesAlone) {
    const std::string plain = server.url("/bytes?size=10");
    struct Case {
        std::string url;
        int code;
    };
    // An HTTP error status is passed on as the code itself, here 404, while the other failures
    // carry small numbers of their own. Code 1 covers both the file URL and the TLS address that
    // redirects to the plain one.
    const std::vector<Case> cases = {
        {server.url("/status/404"), 404},
        {"http://127.0.0.1:1/x", 7},
        {server.url("/truncated?length=50000"), 18},
        {server.url("/loop"), 47},
        {"file://" + path("main.js"), 1},
        {server.otherNameUrl("/bytes?size=10"), 60},
        {server.tlsUrl("/redirect/302?to=" + plain), 1},
    };
    fs::create_directories(path("keep"));
    testfs::writeFile(path("keep/old.bin"), "old");
    // All the downloads aim at the same existing file, so a single one that wrote or removed it
    // would show in the final read.
    for (const Case& c : cases) eval("start('" + c.url + "', 'keep/old.bin', 1)");
    ASSERT_TRUE(until("ends() == " + std::to_string(cases.size())));
    for (const Case& c : cases) {
        // The downloads may end in any order, so the result is looked up by URL. For the first
        // case the text is "false,404,true,false": failed, code 404, an error message present, no
        // savedFilePath.
        EXPECT_EQ(eval("endOf('" + c.url + "')"), "false," + std::to_string(c.code) + ",true,false")
            << c.url << ": " << eval("errMsgOf('" + c.url + "')");
    }
    EXPECT_EQ(testfs::readFile(path("keep/old.bin")), "old");

    hostos::setTlsCaFile(HttpTestServer::strangerCaFile());
    // The log is emptied so that ends() counts from zero again; otherwise the earlier ends would
    // keep the wait from seeing exactly 1.
    eval("log = []; start('" + server.tlsUrl("/bytes?size=10") + "', 'keep/old.bin', 1)");
    ASSERT_TRUE(until("ends() == 1"));
    EXPECT_EQ(eval("JSON.parse(log[0].substring(4)).code"), "60");
    EXPECT_EQ(testfs::readFile(path("keep/old.bin")), "old");
    // inDownload is true only while the call of download runs, so this shows that the last failure
    // was reported after the call had returned.
    EXPECT_EQ(eval("log.indexOf('inside download')"), "-1");
}

TEST_F(DownloaderScriptTest, ASaveThatCannotBeMadeFailsTheDownload) {
    const std::string url = server.url("/bytes?size=10");
    // A pipe where the file should go stays a pipe: only a regular file is ever replaced.
    ASSERT_EQ(mkfifo("pipe", 0666), 0);
    eval("start('" + url + "', 'pipe', 1);"
         "start('" + url + "', 'no/such/dir/f.bin', 1);"
         "c_Downloader.downloadWithOriginName('" + server.url("/bytes/") + "', 'x', note('end'));"
         "c_Downloader.downloadWithOriginName('" + server.url("/bytes?size=5&a=b\\\\c") + "', 'x', note('end'));"
         "start('" + url + "\\u0000.evil', '', 0);"
         "start('" + url + "', 'a\\u0000b', 1);");
    ASSERT_TRUE(until("ends() == 6"));
    EXPECT_EQ(eval("log.map(function (l) { var o = JSON.parse(l.substring(4));"
                   " return [o.result, o.code, 'savedFilePath' in o].join(); }).join('|')"),
              "false,-1,false|false,-1,false|false,-1,false|false,-1,false|false,-1,false|false,-1,false");
    EXPECT_NE(eval("log.join()").find("pipe: cannot replace: not a regular file"), std::string::npos)
        << eval("log.join()");
    // lstat looks at the entry itself, so a pipe that had been replaced by a file or a link would
    // be noticed.
    struct stat status;
    ASSERT_EQ(lstat("pipe", &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_NE(eval("log.join()").find("no/such/dir/f.bin: cannot create a file there: No such file or directory"),
              std::string::npos)
        << eval("log.join()");
    EXPECT_FALSE(fs::exists(path("no")));
    // A path cut off at its NUL would have produced a file named "a".
    EXPECT_FALSE(fs::exists(path("a")));
    // With no name to be had from the URL the answer is an empty text, and the directory is not
    // made either.
    EXPECT_EQ(eval("c_Downloader.getCachePath('" + server.url("/bytes/") + "', 'never', 1)"), "");
    EXPECT_FALSE(fs::exists(writable + "never"));
}

TEST_F(DownloaderScriptTest, CancelAndDestroyFromCallbacks) {
    // The server keeps this reply back until release("h"), so the download is certain to be
    // unfinished when it is cancelled.
    const std::string held = quoted(server.url("/hold?key=h&size=1000&send=10"));
    const std::string quick = quoted(server.url("/bytes?size=100"));
    eval("var other = 0;"
         "var cancelled = start(" + held + ", 'c');"
         "c_Downloader.cancel(cancelled);"
         "c_Downloader.download(" + quick + ", '', function (o) { c_Downloader.cancel(o.id);"
         " log.push('self-cancel ' + o.result); }, function () {}, 0, 0);");
    ASSERT_TRUE(until("log.length == 1"));
    server.release("h");
    // Once released, the cancelled download could finish; these frames give it the time to log an
    // end or to save into the directory c.
    frames(30);
    EXPECT_EQ(eval("log.join('|')"), "self-cancel true");
    EXPECT_FALSE(fs::exists(writable + "c"));

    // destoryInstance inside a completion: the next download gets id 1, and the old instance calls
    // nothing more.
    eval("log = []; c_Downloader.download(" + quick + ", '', function (o) { c_Downloader.destoryInstance();"
         " log.push('next ' + start(" + quick + ", '')); }, function () {}, 0, 0);"
         "start(" + quoted(server.url("/hold?key=h2&size=1000&send=10")) + ", '')");
    // The end counted here belongs to the download started inside the callback. The outer one logs
    // only "next", and the one held under h2 went with the old instance.
    ASSERT_TRUE(until("ends() == 1"));
    EXPECT_EQ(eval("log[0]"), "next 1");
    frames(20);
    EXPECT_EQ(eval("ends()"), "1");

    // ... and inside a progress call.
    eval("log = []; c_Downloader.destoryInstance();"
         "c_Downloader.download(" + quoted(server.url("/slow?size=30000&piece=10000&delay=50")) +
         ", '', note('end'), function (p) { c_Downloader.destoryInstance(); log.push('progress'); }, 0, 0)");
    ASSERT_TRUE(until("log.length > 0"));
    // Enough frames for the remaining pieces to arrive. A second progress entry or an end would
    // mean that the destroyed instance still calls back.
    frames(40);
    EXPECT_EQ(eval("log.join()"), "progress");
    EXPECT_EQ(eval("start(" + quick + ", '')"), "1");
}

TEST_F(DownloaderScriptTest, ARestartCancelsTheRuntimesDownloads) {
    const std::string held = quoted(server.url("/hold?key=r&size=100&send=1"));
    // These three downloads take the ids 1 to 3, which is why the first one after the restart is
    // expected to get 4.
    eval("start(" + held + ", 'restart'); start(" + held + ", 'restart', 0);"
         "c_Downloader.download(" + held + ", '', note('e'), note('p'), 0, 0);");
    frames(5);
    eval("__restartVM()");
    frames(2);
    // main.js has run again, so log is a new, empty array; a callback from the old downloads would
    // have nowhere proper to go.
    EXPECT_EQ(eval("log.length"), "0") << "a new runtime";
    // Lets the held replies go on, so that a download that had survived the restart would now log
    // something or save a file.
    server.release("r");
    frames(30);
    EXPECT_EQ(eval("log.length"), "0");
    EXPECT_FALSE(fs::exists(writable + "restart"));
    // The instance lives on: its ids go on counting.
    EXPECT_EQ(eval("start(" + quoted(server.url("/bytes?size=5")) + ", '')"), "4");
    ASSERT_TRUE(until("ends() == 1"));
}

TEST_F(DownloaderScriptTest, ACallbackThatIsNotAFunctionRaisesWhenDue) {
    const std::string url = server.url("/bytes?size=7");
    // Both callbacks are of the wrong type, yet the call itself is accepted; the error is raised
    // only when the completion is to be called.
    eval("c_Downloader.download('" + url + "', 'nf', 5, 'not a function', 0, 0)");
    frames(1);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(writable + "nf/" + md5(url)) && std::chrono::steady_clock::now() < limit) frames(1);
    // The main script's __load_script_failed_callback fills errors with what no script caught.
    ASSERT_TRUE(until("errors.length > 0"));
    EXPECT_EQ(fs::file_size(writable + "nf/" + md5(url)), 7u) << "the file is written before the call fails";
    EXPECT_NE(eval("errors.join()").find("TypeError"), std::string::npos) << eval("errors.join()");
}

TEST_F(DownloaderScriptTest, ArgumentCountTexts) {
    const std::pair<const char*, const char*> cases[] = {
        {"c_Downloader.download(1, 2, 3, 4, 5)", "Error: c_Downloader.download : wrong number of arguments: 5"},
        {"c_Downloader.cancel()", "Error: c_Downloader.cancel : wrong number of arguments: 0, was expecting 1"},
        {"c_Downloader.getCachePath('u', '')",
         "Error: c_Downloader.getCachePath : wrong number of arguments: 2, was expecting 3"},
        {"c_Downloader.destoryInstance(1)",
         "Error: c_Downloader.destoryInstance : wrong number of arguments: 1, was expecting 0"},
    };
    for (const auto& [script, text] : cases) {
        // The try turns a thrown error into its text, and "no error" is the result if the call
        // goes through, so a missing check fails the comparison.
        EXPECT_EQ(eval("try { " + std::string(script) + "; 'no error' } catch (e) { String(e) }"), text);
    }
    // Unlike the functions in the table, this one refuses a wrong count without an exception that
    // a script could catch, so eval itself reports the failure. Two arguments are too few and five
    // too many.
    EXPECT_EQ(eval("c_Downloader.downloadWithOriginName('u', 'd')"), "error: uncatchable");
    EXPECT_EQ(eval("c_Downloader.downloadWithOriginName('u', 'd', 1, 2, 3)"), "error: uncatchable");
    EXPECT_EQ(eval("c_Downloader.cancel('not a number')"), "undefined");
    // An id of 1 proves that none of the refused calls had used one up.
    EXPECT_EQ(eval("start('" + server.url("/empty") + "', '')"), "1") << "the refused calls started nothing";
}

TEST_F(DownloaderScriptTest, TwoDownloadsOfOneUrlLeaveOneWholeFile) {
    const std::string url = quoted(server.url("/bytes?size=500000"));
    eval("start(" + url + ", 'same'); start(" + url + ", 'same')");
    ASSERT_TRUE(until("ends() == 2"));
    // Hides the fixture's path() for the rest of this test.
    const std::string path = writable + "same/" + md5(server.url("/bytes?size=500000"));
    const std::string bytes = testfs::readFile(path);
    ASSERT_EQ(bytes.size(), 500000u);
    bool pattern = true;
    // The server's bytes repeat every 251 positions, so byte 500 must be 249. Pieces of the two
    // downloads mixed at wrong offsets would break the pattern even if the size came out right.
    for (size_t i = 0; i < bytes.size(); ++i) pattern &= static_cast<unsigned char>(bytes[i]) == i % 251;
    EXPECT_TRUE(pattern);
    // Counts the directory's entries: one means that no temporary file of either download stayed
    // behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(writable + "same"), fs::directory_iterator()), 1);
}

}  // namespace
