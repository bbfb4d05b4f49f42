// The argument rules of "vavi.IMDispatchMsgNode" as scripts see them: counts, conversions and their
// texts, the flag rules of initSDK and setRecord, setSpeechType's mapping, numeric strings, NaN, objects,
// the prototype's invalid-object texts, getInstance(1) and `new`; and what reaches the service (sent()).
// Every row runs with `n`, a node whose initSDK has run, on a facade that is initialised.
#include "tests/unit/duDuver/VaviFixture.h"

namespace {

// Runs small scripts against the binding and compares the text each one evaluates to, so both
// return values and thrown errors are checked as strings. A row is a ScriptCase, a script with its
// expected text, and the one parameterised test hands every row to expectRow. SetUp first builds
// the script context and then the node n that the rows share by name. The last two tests use
// VaviTest directly, because they read the engine log from C++ and need no prepared node.
class VaviArguments : public ScriptTable<VaviTest> {
  protected:
    void SetUp() override {
        ScriptTable<VaviTest>::SetUp();
        // The sent() call empties the list of commands that initSDK may have left, so a row that
        // calls sent() sees only what it caused itself. The closing 'ready' is the value eval
        // returns, so a throw in an earlier statement gives a different text and stops the test
        // here.
        ASSERT_EQ(eval("var n = vavi.IMDispatchMsgNode.getInstance(); n.initSDK(7); sent(); 'ready'"),
                  "ready");
    }
};

// One body serves all four suites, so a new case needs only a new row.
TEST_P(VaviArguments, GivesExpectedText) { expectRow(); }

// Joins adjacent string literals, so text must itself be a literal and must start with the method
// name. Messages that put the function name last, such as those for cpLogin on the prototype, do
// not fit this shape and are written out in full.
#define BRIDGE_ERROR(text) "throws: Error: js_IMDispatchMsgNode_" text

// The whole message is compared, numbers included, so a change of wording in the binding has to be
// repeated here. Surplus arguments are not refused everywhere: destroy and stopPlay take the ones
// given here, and setRecord(30, 1, 0) in the next suite passes, while startRecord with three
// throws.
INSTANTIATE_TEST_SUITE_P(
    Counts, VaviArguments,
    ::testing::Values(
        ScriptCase{"n.setListener(function () {})",
                   BRIDGE_ERROR("setListener : wrong number of arguments: 1, was expecting 2")},
        ScriptCase{"n.initSDK()", BRIDGE_ERROR("initSDK : wrong number of arguments: 0, was expecting 1")},
        ScriptCase{"n.cpLogin('a')", BRIDGE_ERROR("cpLogin : wrong number of arguments: 1, was expecting 2")},
        ScriptCase{"n.cpLogin('a', 'b', 'c')",
                   BRIDGE_ERROR("cpLogin : wrong number of arguments: 3, was expecting 2")},
        ScriptCase{"n.setRecord()",
                   BRIDGE_ERROR("setRecord : wrong number of arguments: 0, was expecting 1")},
        ScriptCase{"n.startRecord(0, 'e', 1)",
                   BRIDGE_ERROR("startRecord : wrong number of arguments: 3, was expecting 0")},
        ScriptCase{"n.stopRecord(1)",
                   BRIDGE_ERROR("stopRecord : wrong number of arguments: 1, was expecting 0")},
        ScriptCase{"n.playLocalRecord()",
                   BRIDGE_ERROR("playLocalRecord : wrong number of arguments: 0, was expecting 0")},
        ScriptCase{"n.playUrlRecord()",
                   BRIDGE_ERROR("playUrlRecord : wrong number of arguments: 0, was expecting 0")},
        ScriptCase{"n.upLoadFile()",
                   BRIDGE_ERROR("upLoadFile : wrong number of arguments: 0, was expecting 0")},
        ScriptCase{"n.downLoadFile('http://127.0.0.1/v')",
                   BRIDGE_ERROR("downLoadFile : wrong number of arguments: 1, was expecting 0")},
        ScriptCase{"n.setSpeechType(1)",
                   BRIDGE_ERROR("setSpeechType : wrong number of arguments: 1, was expecting 0")},
        ScriptCase{"vavi.IMDispatchMsgNode.getInstance(1)",
                   BRIDGE_ERROR("getInstance : wrong number of arguments")},
        ScriptCase{"n.destroy(1, 2, 3); n.stopPlay(4); 'any count'", "any count"},
        // `new` fails with no report: not even a catch sees an error.
        ScriptCase{"try { new vavi.IMDispatchMsgNode(); 'made' } catch (e) { 'caught ' + e }", "throws: "}));

INSTANTIATE_TEST_SUITE_P(
    Conversions, VaviArguments,
    ::testing::Values(
        ScriptCase{"n.initSDK(NaN)", BRIDGE_ERROR("initSDK : Error processing arguments")},
        ScriptCase{"n.initSDK(1, {})", BRIDGE_ERROR("initSDK : Error processing arguments")},
        // The flag is read only from exactly two arguments: a third leaves the second unread.
        ScriptCase{"n.initSDK(1, NaN, 0)", "undefined"},
        ScriptCase{"n.initSDK('42'); logged('[IMDispatchMsgNode::initSDK] appid')",
                   "[IMDispatchMsgNode::initSDK] appid ===== 42"},
        ScriptCase{"n.initSDK(4294967297.7); logged('[IMDispatchMsgNode::initSDK] appid')",
                   "[IMDispatchMsgNode::initSDK] appid ===== 1"},
        ScriptCase{"n.cpLogin({}, 'u')", BRIDGE_ERROR("cpLogin : Error processing arguments")},
        ScriptCase{"n.cpLogin('a\"b\\\\', 7); sent()",
                   "0x11002 1=\"{\"nickname\":\"a\\\"b\\\\\",\"uid\":\"7\"}\""},
        ScriptCase{"n.cpLogin(null, undefined); sent()", "0x11002 1=\"{\"nickname\":\"\",\"uid\":\"\"}\""},
        ScriptCase{"n.setRecord(NaN)", BRIDGE_ERROR("setRecord : Error processing arguments")},
        ScriptCase{"n.setRecord(5, NaN)", BRIDGE_ERROR("setRecord : Error processing arguments")},
        ScriptCase{"n.setRecord(5); sent()", "0x19014 1=5 2=0"},
        ScriptCase{"n.setRecord('12', true); sent()", "0x19014 1=12 2=1"},
        ScriptCase{"n.setRecord(30, 1, 0); sent()", "0x19014 1=30 2=1"},
        ScriptCase{"n.setRecord(-1, 4294967296); sent()", "0x19014 1=4294967295 2=0"},
        ScriptCase{"n.startRecord(NaN)", BRIDGE_ERROR("startRecord : Error processing arguments")},
        ScriptCase{"n.startRecord(1, {})", BRIDGE_ERROR("startRecord : Error processing arguments")},
        ScriptCase{"n.playLocalRecord({})", BRIDGE_ERROR("playLocalRecord : Error arguments 0")},
        ScriptCase{"n.playLocalRecord('/p.amr', {})", BRIDGE_ERROR("playLocalRecord : Error arguments 0")},
        ScriptCase{"n.playUrlRecord([], 'e')", BRIDGE_ERROR("playUrlRecord : Error arguments 0")},
        ScriptCase{"n.upLoadFile('/p', Symbol())", BRIDGE_ERROR("upLoadFile : Error arguments 0")},
        ScriptCase{"n.downLoadFile('u', {})", BRIDGE_ERROR("downLoadFile : Error arguments 0")},
        ScriptCase{"n.downLoadFile('u', 'p', {})", BRIDGE_ERROR("downLoadFile : Error arguments 0")},
        ScriptCase{"n.setSpeechType(NaN, 1)", BRIDGE_ERROR("setSpeechType : Error arguments 0")},
        ScriptCase{"n.setSpeechType({}, 1)", BRIDGE_ERROR("setSpeechType : Error arguments 0")},
        ScriptCase{"n.setSpeechType(1, NaN)", BRIDGE_ERROR("setSpeechType : Error arguments 1")},
        ScriptCase{"n.setSpeechType(1, {valueOf: function () { throw new Error('own'); }})",
                   "throws: Error: own"}));

// For setSpeechType the first value is kept for 2 and 3 and becomes 1 for 0, 4 and -1; the second
// stays 1 for 1 and becomes 0 for 5, 2 and -1. Thus (2, 2) is sent as 2 and 0. The replace call
// swaps the recording path for REC, since its leading folder may differ between runs. Both play
// methods send 0x19003: a local path fills field 2 and an address fills field 1. An empty download
// address sends nothing, so that row's text begins with the bar.
INSTANTIATE_TEST_SUITE_P(
    PassedOn, VaviArguments,
    ::testing::Values(
        ScriptCase{"n.setSpeechType(0, 5); sent()", "0x19008 1=1 2=0"},
        ScriptCase{"n.setSpeechType(3, 1); sent()", "0x19008 1=3 2=1"},
        ScriptCase{"n.setSpeechType(4, 1); sent()", "0x19008 1=1 2=1"},
        ScriptCase{"n.setSpeechType(2, 2); sent()", "0x19008 1=2 2=0"},
        ScriptCase{"n.setSpeechType(-1, -1); sent()", "0x19008 1=1 2=0"},
        ScriptCase{"n.setSpeechType('3', '1'); sent()", "0x19008 1=3 2=1"},
        ScriptCase{"n.startRecord(3, 'x') + ' ' + sent().replace(/\"[^\"]*imsdk\\/path\\/test.amr\"/, 'REC')",
                   "true 0x19000 1=REC 2=\"x\" 3=3"},
        ScriptCase{"n.startRecord() + ' ' + sent().replace(/\"[^\"]*imsdk\\/path\\/test.amr\"/, 'REC')",
                   "true 0x19000 1=REC 2=\"\" 3=0"},
        ScriptCase{"n.startRecord(256) + ' ' + sent().replace(/\"[^\"]*imsdk\\/path\\/test.amr\"/, 'REC')",
                   "true 0x19000 1=REC 2=\"\" 3=0"},
        ScriptCase{"n.playLocalRecord('/v/a.amr') + ' ' + sent()",
                   "true 0x19003 1=\"\" 2=\"/v/a.amr\" 3=\"\""},
        ScriptCase{"n.playUrlRecord('http://127.0.0.1/v/1', 2.5) + ' ' + sent()",
                   "true 0x19003 1=\"http://127.0.0.1/v/1\" 2=\"\" 3=\"2.5\""},
        ScriptCase{"n.upLoadFile(1.5, true) + ' ' + sent()", "undefined 0x19010 1=\"1.5\" 2=\"true\""},
        ScriptCase{"n.downLoadFile('http://127.0.0.1/v/1', '/s.amr', 'd'); sent()",
                   "0x19012 1=\"http://127.0.0.1/v/1\" 2=\"/s.amr\" 3=\"d\""},
        ScriptCase{"n.downLoadFile('', '/s.amr'); sent() + '|' + logged('[IMDispatchMsgNode::downLoadFile]')",
                   "|[IMDispatchMsgNode::downLoadFile] url is empty."},
        ScriptCase{"n.stopPlay(); sent()", ""}));

// The digits are the length property of each method in the order listed: setListener 2, initSDK 2,
// destroy 0, and so on to setSpeechType 2. They are declared lengths and not limits, for
// initSDK(7) works with one argument and playLocalRecord has length 0 yet takes a path. Each
// getInstance call gives a new object, and one still held by a variable must survive gc(). The
// prototype has no native node behind it, which makes it a handy receiver for provoking the
// invalid-object texts, and these come in two word orders depending on the method.
INSTANTIATE_TEST_SUITE_P(
    ClassShape, VaviArguments,
    ::testing::Values(
        ScriptCase{
            "var P = vavi.IMDispatchMsgNode.prototype; [P._className, P.__nativeObj, P.__is_ref].join()",
            "IMDispatchMsgNode,true,false"},
        ScriptCase{"n instanceof vavi.IMDispatchMsgNode && n.__cppCreated === undefined", "true"},
        ScriptCase{
            "var P = vavi.IMDispatchMsgNode.prototype; ['setListener', 'initSDK', 'destroy', 'cpLogin',"
            " 'setRecord', 'startRecord', 'stopRecord', 'playLocalRecord', 'playUrlRecord', 'stopPlay',"
            " 'upLoadFile', 'downLoadFile', 'setSpeechType'].map(function (m) { return P[m].length; "
            "}).join('')",
            "2202100020122"},
        ScriptCase{"vavi.IMDispatchMsgNode.getInstance() !== vavi.IMDispatchMsgNode.getInstance()", "true"},
        ScriptCase{"var a = vavi.IMDispatchMsgNode.getInstance(); gc(); a.initSDK(3); "
                   "logged('[IMDispatchMsgNode::initSDK] appid')",
                   "[IMDispatchMsgNode::initSDK] appid ===== 3"},
        ScriptCase{"vavi.IMDispatchMsgNode.prototype.cpLogin('a', 'b')",
                   "throws: Error: Invalid Native Object js_IMDispatchMsgNode_cpLogin"},
        ScriptCase{"vavi.IMDispatchMsgNode.prototype.setListener(null, null)",
                   "throws: Error: Invalid Native Object js_IMDispatchMsgNode_setListener"},
        ScriptCase{"vavi.IMDispatchMsgNode.prototype.destroy()",
                   "throws: Error: Invalid Native Object js_IMDispatchMsgNode_destroy"},
        ScriptCase{"vavi.IMDispatchMsgNode.prototype.initSDK(1)",
                   BRIDGE_ERROR("initSDK : Invalid Native Object")},
        ScriptCase{"n.setSpeechType.call({}, 1, 1)", BRIDGE_ERROR("setSpeechType : Invalid Native Object")},
        ScriptCase{"vavi.IMDispatchMsgNode.prototype.stopPlay()",
                   BRIDGE_ERROR("stopPlay : Invalid Native Object")},
        // The native object is found before the count is looked at.
        ScriptCase{"vavi.IMDispatchMsgNode.prototype.stopRecord(1, 2)",
                   BRIDGE_ERROR("stopRecord : Invalid Native Object")}));

// The thrown text alone does not show where the error was reported, so this test also looks in the
// engine log for the source path and the function name.
TEST_F(VaviTest, InvalidObjectLogNamesTheBindingSource) {
    EXPECT_EQ(eval("vavi.IMDispatchMsgNode.prototype.playUrlRecord('u')"),
              BRIDGE_ERROR("playUrlRecord : Invalid Native Object"));
    // Gathers the result over all lines, so the report may stand anywhere in the log.
    bool named = false;
    for (const std::string& line : logLines()) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. All three parts must be in the same line. The number after "Line: " is not
        // compared, so edits that shift the binding's code do no harm, but moving or renaming its
        // source breaks the match.
        named |=
            line.rfind("jsb: ERROR: File ", 0) == 0 &&
            line.find("manual/duDuver/jsb_IMDispatchMsgNode_bindings.cpp: Line: ") != std::string::npos &&
            line.find("Function: js_IMDispatchMsgNode_playUrlRecord") != std::string::npos;
    }
    EXPECT_TRUE(named);
}

// Before its initSDK a node refuses every request with its own text and sends nothing, even while the
// shared facade is initialised by another node.
TEST_F(VaviTest, RequestsBeforeInitSdkAreRefused) {
    // With the facade already up, a refusal has to come from m's own state.
    ASSERT_EQ(eval("var other = vavi.IMDispatchMsgNode.getInstance(); other.initSDK(1); sent(); 'ok'"), "ok");
    // The result is the returned value as text: "false" for the start and play requests,
    // "undefined" for those that return nothing.
    struct Refusal {
        const char* call;
        const char* result;
        const char* text;
    };
    // The arguments are ones the binding accepts, so that each call gets as far as the node. The
    // downLoadFile row has an empty address on purpose: the "not init" text must win over the "url
    // is empty." text.
    const Refusal refusals[] = {
        {"m.cpLogin('nick', 'uid')", "undefined", "[IMDispatchMsgNode::cpLogin] not init"},
        {"m.startRecord(0, 'e')", "false", "[IMDispatchMsgNode::startRecord] not init"},
        {"m.stopRecord()", "undefined", "[IMDispatchMsgNode::stopRecord] not init"},
        {"m.setRecord(10, 1)", "undefined", "[IMDispatchMsgNode::setRecord] not init"},
        {"m.playLocalRecord('/a.amr')", "false", "[IMDispatchMsgNode::playLocalRecord] not init"},
        {"m.playUrlRecord('http://127.0.0.1/v/1')", "false", "[IMDispatchMsgNode::playUrlRecord] not init"},
        {"m.stopPlay()", "undefined", "[IMDispatchMsgNode::stopPlay] not init"},
        {"m.upLoadFile('/a.amr')", "undefined", "[IMDispatchMsgNode::upLoadFile] not init"},
        {"m.downLoadFile('', '/a.amr')", "undefined", "[IMDispatchMsgNode::downLoadFile] not init"},
        {"m.setSpeechType(1, 0)", "undefined", "[IMDispatchMsgNode::setSpeechType] not init"},
    };
    // Made before the loop, so that nothing logged while creating it counts towards a request. It
    // must not call initSDK.
    ASSERT_EQ(eval("var m = vavi.IMDispatchMsgNode.getInstance(); 'ok'"), "ok");
    for (const Refusal& refusal : refusals) {
        // Taken afresh for each call, as the log keeps growing through the loop.
        const size_t before = logLines().size();
        EXPECT_EQ(eval(refusal.call), refusal.result) << refusal.call;
        // Exactly one new line is asserted, because otherwise back() could show a line from an
        // earlier request or hide an extra one.
        ASSERT_EQ(logLines().size(), before + 1) << refusal.call;
        EXPECT_EQ(logLines().back(), refusal.text);
        // A refusal must also stay unseen by the service. Since sent() empties the list, a stray
        // command is blamed on the call that caused it.
        EXPECT_EQ(eval("sent()"), "") << refusal.call;
    }
}

}  // namespace
