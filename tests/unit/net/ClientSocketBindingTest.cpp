// The script class "CClientSocket" without a server: its shape, the values of a new object, the error
// texts of every kind (native object, argument count, conversion, ArrayBufferView), the conversions of
// the arguments, the user's message when no system socket can be made, and the runtime's teardown, after
// which no callback of that runtime runs.
#include <memory>
#include <string>
#include <vector>

#include "Classes/Common/net/ClientSocket.h"
#include "Classes/Common/jsbinding/jsb_clientsocket_auto.h"
#include "platform/engine/MessageBox.h"
#include "platform/jsb/ObjectLinks.h"
#include "tests/unit/net/FakeSockets.h"
#include "tests/unit/jsb/JsTestSupport.h"

namespace {

// Registers the script class in the new global of each test, so a row that changes the prototype
// or declares a variable cannot affect the next row.
class ClientSocketBindingTest : public JsTest {
  protected:
    void SetUp() override {
        // The base fixture has to run first: it makes the context and the global that the
        // registration below writes to.
        JsTest::SetUp();
        register_all_clientsocket_helper(cx(), global());
        ASSERT_FALSE(JS_IsExceptionPending(cx()));
    }
};

using ClientSocketTable = ScriptTable<ClientSocketBindingTest>;

// Each row is a test of its own. A script that throws still gives text, "throws: " and the
// message, so values and errors can share one table.
TEST_P(ClientSocketTable, GivesExpectedValue) { expectRow(); }

// Start of the function name in the binding's error texts. It is a string literal, so it joins the
// literals next to it: FN "GetPing : Invalid Native Object" is one string with the full function
// name.
#define FN "js_clientsocket_helper_CClientSocket_"

// Array join writes undefined and null as empty text, so ",,," means four calls without a result
// and the two trailing commas of the new object's row mean two empty values. 4294967295 is the
// largest 32-bit unsigned number, the handle of an object without a system socket. The states seen
// are 0 for new, 1 for created and 5 for closed. The time-out drops its fraction, 2500.9 becoming
// 2500. A second CreateSocket gives false while a socket is held, and a second close changes
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Shape, ClientSocketTable,
    ::testing::Values(
        ScriptCase{"typeof CClientSocket", "function"},
        ScriptCase{"var p = CClientSocket.prototype; [p._className, p.__nativeObj, p.__is_ref].join()",
                   "CClientSocket,true,false"},
        ScriptCase{"Object.keys(CClientSocket.prototype).join()",
                   "SetMessageProcessor,SendData,GetPing,GetSocketState,GetConnectTimeOut,ConnectToUrl,"
                   "SetNeedUpdate,CreateSocket,GetMessageProcessor,setCallback,GetSocket,ConnectToServer,"
                   "SetConnectTimeOut,close,_className,__nativeObj,__is_ref"},
        ScriptCase{"Object.keys(CClientSocket).join()", "setPauseState,update"},
        ScriptCase{"'use strict'; try { delete CClientSocket.prototype.SendData; 'deleted' } catch (e) { e.name }",
                   "TypeError"},
        ScriptCase{"[CClientSocket.prototype.ConnectToUrl.length, CClientSocket.prototype.setCallback.length,"
                   " CClientSocket.update.length].join()",
                   "2,3,1"},
        ScriptCase{"var s = new CClientSocket(); [s.GetSocket(), s.GetSocketState(), s.GetConnectTimeOut(),"
                   " s.GetPing(), s.GetMessageProcessor(), s.__cppCreated].join()",
                   "4294967295,0,15000,0,,"},
        ScriptCase{"var s = new CClientSocket(); gc(); s.SetConnectTimeOut(2500.9); s.GetConnectTimeOut()", "2500"},
        ScriptCase{"CClientSocket.prototype._ctor = function (a, b) { this.sum = a + b; };"
                   " new CClientSocket(3, 4).sum",
                   "7"},
        ScriptCase{"var s = new CClientSocket(); var made = s.CreateSocket(2);"
                   " [made, s.CreateSocket(2), s.GetSocketState(), s.GetSocket() !== 4294967295].join()",
                   "true,false,1,true"},
        ScriptCase{"var s = new CClientSocket(); s.CreateSocket(2); s.close(); s.close();"
                   " [s.GetSocketState(), s.GetSocket()].join()",
                   "5,4294967295"},
        ScriptCase{"var s = new CClientSocket(); [s.SetNeedUpdate(1), s.SetNeedUpdate(''),"
                   " CClientSocket.update('0.25'), CClientSocket.setPauseState(0)].join()",
                   ",,,"},
        ScriptCase{"var s = new CClientSocket(); s.SendData(new Uint8Array(4)); s.GetSocketState()", "0"}));

// The error forms differ and scripts see the exact text. Calls on an object name both counts,
// while the static update and setPauseState leave the numbers out. The script method close reports
// itself as CloseSocket. SendData has two errors without the function prefix, one for a value that
// is no object and one for an object that is no view, such as a plain array. The prototype and a
// bare {} have no native object behind them, which gives the first two rows.
INSTANTIATE_TEST_SUITE_P(
    Errors, ClientSocketTable,
    ::testing::Values(
        ScriptCase{"CClientSocket.prototype.GetPing()", "throws: Error: " FN "GetPing : Invalid Native Object"},
        ScriptCase{"new CClientSocket().close.call({})", "throws: Error: " FN "CloseSocket : Invalid Native Object"},
        ScriptCase{"new CClientSocket().ConnectToUrl('x')",
                   "throws: Error: " FN "ConnectToUrl : wrong number of arguments: 1, was expecting 2"},
        ScriptCase{"new CClientSocket().GetPing(1)",
                   "throws: Error: " FN "GetPing : wrong number of arguments: 1, was expecting 0"},
        ScriptCase{"new CClientSocket().setCallback(null)",
                   "throws: Error: " FN "setCallback : wrong number of arguments: 1, was expecting 3"},
        ScriptCase{"CClientSocket.update()", "throws: Error: " FN "update : wrong number of arguments"},
        ScriptCase{"CClientSocket.setPauseState(1, 2)", "throws: Error: " FN "setPauseState : wrong number of arguments"},
        ScriptCase{"CClientSocket.update(undefined)", "throws: Error: " FN "update : Error processing arguments"},
        ScriptCase{"new CClientSocket().SetMessageProcessor({})",
                   "throws: Error: " FN "SetMessageProcessor : Error processing arguments"},
        ScriptCase{"new CClientSocket().CreateSocket(NaN)",
                   "throws: Error: " FN "CreateSocket : Error processing arguments"},
        ScriptCase{"new CClientSocket().SetConnectTimeOut('soon')",
                   "throws: Error: " FN "SetConnectTimeOut : Error processing arguments"},
        ScriptCase{"new CClientSocket().ConnectToServer('here', 80)",
                   "throws: Error: " FN "ConnectToServer : Error processing arguments"},
        ScriptCase{"new CClientSocket().ConnectToServer(2130706433, undefined)",
                   "throws: Error: " FN "ConnectToServer : Error processing arguments"},
        ScriptCase{"new CClientSocket().ConnectToUrl({}, 80)",
                   "throws: Error: " FN "ConnectToUrl : Error processing arguments"},
        ScriptCase{"new CClientSocket().SendData(5)", "throws: Error: Error converting value to object"},
        ScriptCase{"new CClientSocket().SendData([1, 2, 3])", "throws: Error: Not an ArrayBufferView object"},
        ScriptCase{"try { CClientSocket.update(undefined) } catch (e) { 'caught: ' + e.message }",
                   "caught: " FN "update : Error processing arguments"}));

#undef FN

TEST_F(ClientSocketBindingTest, ErrorsAreLoggedWithTheBindingsSourceFile) {
    EXPECT_EQ(eval("try { new CClientSocket().CreateSocket({}) } catch (e) { 'caught' }"), "caught");
    ASSERT_GE(logLines().size(), 2u);
    // The position is the line before the last one logged. The size check above must be fatal,
    // because with fewer than two lines the unsigned subtraction would wrap to a huge index.
    const std::string& position = logLines()[logLines().size() - 2];
    // A reverse search from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(position.rfind("jsb: ERROR: File ", 0), 0u) << position;
    EXPECT_NE(position.find("jsb_clientsocket_auto.cpp: Line: "), std::string::npos) << position;
    EXPECT_NE(position.find("Function: js_clientsocket_helper_CClientSocket_CreateSocket"), std::string::npos);
    // A wrong count is only raised, not logged.
    const size_t logged = logLines().size();
    EXPECT_EQ(eval("try { new CClientSocket().GetSocket(1) } catch (e) { 'caught' }"), "caught");
    EXPECT_EQ(logLines().size(), logged);
}

TEST_F(ClientSocketBindingTest, SocketTheSystemRefusesTellsTheUser) {
    std::vector<std::string> shown;
    // The presenter is process-wide and holds a reference to the local vector, so it has to be
    // taken out again before this test returns. The check on eval below is non-fatal for that
    // reason: a fatal one would leave early and skip the removal.
    cocos2d::setMessagePresenter([&](const std::string& text, const std::string& title) {
        shown.push_back(title + ":" + text);
    });
    EXPECT_EQ(eval("new CClientSocket().CreateSocket(12345)"), "false");  // no such address family
    cocos2d::setMessagePresenter({});
    EXPECT_EQ(shown, std::vector<std::string>{"log:创建套接字失败"});
}

TEST_F(ClientSocketBindingTest, TeardownClosesTheRuntimesSocketsAndClearsItsCallbacks) {
    ASSERT_EQ(eval("var calls = 0; var s = new CClientSocket(); s.CreateSocket(2);"
                   " s.setCallback(function () { ++calls; }, function () { ++calls; },"
                   " function () { ++calls; }); s.GetSocketState()"),
              "1");
    JS::RootedValue value(cx());
    ASSERT_TRUE(JS_GetProperty(cx(), global(), "s", &value));
    // The native pointer is fetched while the link still exists. Once the links are dropped, the
    // script object no longer leads to it, and the state check below needs it.
    CClientSocket* scriptSocket = static_cast<CClientSocket*>(jsb::linkedNative(&value.toObject()));
    ASSERT_NE(scriptSocket, nullptr);

    // Dropping the links closes the socket but leaves the context usable, so scripts can still run
    // afterwards and meet the invalid object error instead of a stale pointer.
    jsb::dropAllLinks(cx());
    EXPECT_EQ(scriptSocket->GetSocketState(), CClientSocket::kStateClosed);
    EXPECT_EQ(eval("s.GetSocketState()"),
              "throws: Error: js_clientsocket_helper_CClientSocket_GetSocketState : Invalid Native Object");
    // A native socket that connects now finds no callback of the old runtime.
    FakeSockets fake;
    // Declared after the fake sockets it works on, so it is destroyed before them.
    CClientSocket native(fake);
    ASSERT_TRUE(native.ConnectToServer(0x7F000001, 1));
    // Callbacks belong to the class and not to one object, so this connection would run the
    // script's connect function and raise calls to 1 if teardown had left it in place.
    fake.connectReady = hostos::kWritable;
    CClientSocket::update(0);
    EXPECT_EQ(native.GetSocketState(), CClientSocket::kStateConnected);
    EXPECT_EQ(eval("calls"), "0");
}

}  // namespace
