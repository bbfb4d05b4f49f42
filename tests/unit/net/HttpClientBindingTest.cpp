// The script class "CHttpClient" without a server: its shape, the values of a new object, the error texts
// of every kind (native object, argument count, conversion), the conversions of the arguments, and the
// runtime's teardown, which cancels the runtime's transfers.
#include <string>

#include "Classes/Common/jsbinding/jsb_httpClientsocket_auto.h"
#include "Classes/Common/net/HttpManager.h"
#include "tests/unit/jsb/JsTestSupport.h"

namespace {

class HttpClientBindingTest : public JsTest {
  protected:
    // The base class makes the context and the global object, so it must run before the class is
    // registered on them. An exception left pending here would otherwise surface in the first
    // script of a test.
    void SetUp() override {
        JsTest::SetUp();
        register_all_httpClientsocket_helper(cx(), global());
        ASSERT_FALSE(JS_IsExceptionPending(cx()));
    }
    // The base teardown ends the runtime first, and the count is read afterwards. The check
    // therefore covers each test of this fixture, including the table rows that start a transfer
    // and drop the object.
    void TearDown() override {
        JsTest::TearDown();
        EXPECT_EQ(CHttpManager::getInstance()->HandleCount(), 0u) << "teardown left a transfer running";
    }
};

using HttpClientTable = ScriptTable<HttpClientBindingTest>;

// A row pairs a script with the text of its value. An exception gives "throws: " followed by the
// error's text, so error rows go through the same comparison.
TEST_P(HttpClientTable, GivesExpectedValue) { expectRow(); }

// Joined with the literal after it, so FN "GetUrl : Invalid Native Object" gives the full function
// name that the binding puts before its message.
#define FN "js_httpClientsocket_helper_CHttpClient_"

// Nothing polls the manager here, so the transfers below start and never run.
#define NOWHERE "'http://127.0.0.1:9/'"

// The key list is compared as one string, so it fixes the order of the members as well as their
// spelling, which scripts depend on. In the row for a new object, map(String) is needed because
// join() alone would turn null and undefined into empty text. There gc() runs before the getters,
// so the native object must outlive a collection while `h` refers to it. The last row shows that a
// `_ctor` on the prototype receives the constructor's arguments: 3 + 4 gives 7.
INSTANTIATE_TEST_SUITE_P(
    Shape, HttpClientTable,
    ::testing::Values(
        ScriptCase{"typeof CHttpClient", "function"},
        ScriptCase{"var p = CHttpClient.prototype; [p._className, p.__nativeObj, p.__is_ref].join()",
                   "CHttpClient,true,false"},
        ScriptCase{"Object.keys(CHttpClient.prototype).join()",
                   "CancelDownload,StartDownload,StartUpload,GetDownloadSpeed,GetUrl,GetFileName,"
                   "GetCompleteSize,GetFileSize,GetResponeCode,GetResponeHeader,GetResponeHeaderMap,"
                   "GetCURLHandle,setCallback,OnFinished,GetData,_className,__nativeObj,__is_ref"},
        ScriptCase{"Object.keys(CHttpClient).length", "0"},
        ScriptCase{"var p = CHttpClient.prototype; [p.StartDownload.length, p.StartUpload.length,"
                   " p.setCallback.length, p.OnFinished.length, p.GetData.length].join()",
                   "1,4,4,1,0"},
        ScriptCase{"var h = new CHttpClient(); gc(); [h.GetDownloadSpeed(), h.GetUrl(), h.GetFileName(),"
                   " h.GetCompleteSize(), h.GetFileSize(), h.GetResponeCode(), h.GetResponeHeader('x'),"
                   " JSON.stringify(h.GetResponeHeaderMap()), h.GetCURLHandle(), h.GetData(),"
                   " h.CancelDownload(), h.OnFinished(0), h.__cppCreated].map(String).join()",
                   "0,,,0,0,0,null,{},undefined,null,undefined,undefined,undefined"},
        ScriptCase{"CHttpClient.prototype._ctor = function (a, b) { this.sum = a + b; }; new CHttpClient(3, 4).sum",
                   "7"}));

// The prototype has no native object of its own, so a method called on it fails like one called on
// a foreign value. StartDownload takes up to six arguments, yet its message for 0 or 7 says it was
// expecting 1; GetData gives no numbers at all. Plain objects and arrays are refused as text, NaN
// is refused as the sixth argument, and an error thrown by a script's own toString is replaced by
// the binding's message.
INSTANTIATE_TEST_SUITE_P(
    Errors, HttpClientTable,
    ::testing::Values(
        ScriptCase{"CHttpClient.prototype.GetUrl()", "throws: Error: " FN "GetUrl : Invalid Native Object"},
        ScriptCase{"new CHttpClient().GetData.call({})", "throws: Error: " FN "GetData : Invalid Native Object"},
        ScriptCase{"new CHttpClient().StartDownload.call(1, 'u')",
                   "throws: Error: " FN "StartDownload : Invalid Native Object"},
        ScriptCase{"new CHttpClient().setCallback(1, 2, 3)",
                   "throws: Error: " FN "setCallback : wrong number of arguments: 3, was expecting 4"},
        ScriptCase{"new CHttpClient().setCallback(1, 2, 3, 4, 5)",
                   "throws: Error: " FN "setCallback : wrong number of arguments: 5, was expecting 4"},
        ScriptCase{"new CHttpClient().StartDownload()",
                   "throws: Error: " FN "StartDownload : wrong number of arguments: 0, was expecting 1"},
        ScriptCase{"new CHttpClient().StartDownload(1, 2, 3, 4, 5, 6, 7)",
                   "throws: Error: " FN "StartDownload : wrong number of arguments: 7, was expecting 1"},
        ScriptCase{"new CHttpClient().StartUpload('a', 'b', 'c')",
                   "throws: Error: " FN "StartUpload : wrong number of arguments: 3, was expecting 4"},
        ScriptCase{"new CHttpClient().GetData(1)", "throws: Error: " FN "GetData : wrong number of arguments"},
        ScriptCase{"new CHttpClient().GetFileSize(1)",
                   "throws: Error: " FN "GetFileSize : wrong number of arguments: 1, was expecting 0"},
        ScriptCase{"new CHttpClient().OnFinished()",
                   "throws: Error: " FN "OnFinished : wrong number of arguments: 0, was expecting 1"},
        ScriptCase{"new CHttpClient().OnFinished(undefined)",
                   "throws: Error: " FN "OnFinished : Error processing arguments"},
        ScriptCase{"new CHttpClient().StartDownload({})",
                   "throws: Error: " FN "StartDownload : Error processing arguments"},
        ScriptCase{"new CHttpClient().StartDownload('u', '', '', true, 'x', NaN)",
                   "throws: Error: " FN "StartDownload : Error processing arguments"},
        ScriptCase{"new CHttpClient().StartUpload('u', {}, 'f', '')",
                   "throws: Error: " FN "StartUpload : Error processing arguments"},
        ScriptCase{"new CHttpClient().GetResponeHeader([])",
                   "throws: Error: " FN "GetResponeHeader : Error processing arguments"},
        ScriptCase{"new CHttpClient().StartDownload({ toString() { throw new Error('mine'); } })",
                   "throws: Error: " FN "StartDownload : Error processing arguments"}));

// Null and undefined become empty text, which leaves the trailing comma in the first row. The
// number 12 is accepted as a URL, and a second start on the same object returns true. A cancel
// keeps the URL. An upload whose file cannot be opened returns false and leaves the URL empty.
// setCallback takes values that are not functions without an error.
INSTANTIATE_TEST_SUITE_P(
    Conversions, HttpClientTable,
    ::testing::Values(
        ScriptCase{"var h = new CHttpClient(); [h.StartDownload(" NOWHERE ", null, undefined),"
                   " h.GetUrl(), h.GetFileName()].join()",
                   "true,http://127.0.0.1:9/,"},
        ScriptCase{"var h = new CHttpClient(); h.StartDownload(" NOWHERE ", '/tmp/x', '', 0, 'body', 2);"
                   " [h.GetFileName(), h.StartDownload(12)].join()",
                   "/tmp/x,true"},
        ScriptCase{"var h = new CHttpClient(); h.StartDownload(" NOWHERE "); h.CancelDownload(); h.GetUrl()",
                   "http://127.0.0.1:9/"},
        ScriptCase{"var h = new CHttpClient(); [h.StartUpload('u', '/nonexistent/file', 'f', null), h.GetUrl()].join()",
                   "false,"},
        ScriptCase{"var h = new CHttpClient(); h.setCallback(function () {}, null, 1, {}); 'set'", "set"}));

// Both objects are held by script globals, so they are still reachable when the runtime ends and
// it is the teardown that has to cancel their transfers. The callback throws if it is ever called.
TEST_F(HttpClientBindingTest, TeardownCancelsRunningTransfers) {
    EXPECT_EQ(eval("var a = new CHttpClient(), b = new CHttpClient();"
                   " a.setCallback(null, null, function () { throw 'never'; }, null);"
                   " [a.StartDownload(" NOWHERE "), b.StartDownload(" NOWHERE ")].join()"),
              "true,true");
    // Shows that two transfers really are registered; without this, the zero count checked in
    // TearDown would prove nothing.
    EXPECT_EQ(CHttpManager::getInstance()->HandleCount(), 2u);
}

// The script catches the exception itself, so the line in the log must come from the binding and
// not from the report of an uncaught error.
TEST_F(HttpClientBindingTest, MissingNativeIsLogged) {
    EXPECT_EQ(eval("try { CHttpClient.prototype.GetUrl(); } catch (e) {} 'done'"), "done");
    // Must stop the test here, since front() on an empty list is undefined.
    ASSERT_FALSE(logLines().empty());
    EXPECT_NE(logLines().front().find("jsb: ERROR: File "), std::string::npos);
}

}  // namespace
