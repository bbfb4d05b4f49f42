// The time from a dispatched voice answer to the return of the script's callback, and its two parts:
// building the event text, and the call (the text made a script string, the callback run). The floor,
// measured in the same run, is the bare call of the same callback with a string made beforehand.
// Engine log lines go to standard output: run with it sent to /dev/null so that a terminal's speed does
// not count.
#include <benchmark/benchmark.h>
#include <js/CompilationAndEvaluation.h>
#include <js/SourceText.h>
#include <jsapi.h>

#include <cstdlib>
#include <cstring>

#include "manual/ScriptEngineProcess.h"
#include "manual/ScriptingCore.h"
#include "manual/duDuver/IMDispatchMsgListener.h"
#include "manual/duDuver/jsb_IMDispatchMsgNode_bindings.h"
#include "platform/jsb/Conversions.h"
#include "voice/IMDispatchMsgNodeEvents.h"
#include "voice/YVMsgQueue.h"
#include "voice/YVResponds.h"
#include "voice/YVTool.h"

namespace {

// One host with "vavi", one node, and a listener whose callback keeps the text's length.
struct BridgeFixture {
    ScriptEngineProcess engine;
    ScriptingCore* host = nullptr;
    IMDispatchMsgNode* node = nullptr;

    BridgeFixture() {
        host = getScriptHost();
        host->addRegistrationHook(register_all_IMDispatchMsgNode);
        host->startScriptHost();
        JSContext* cx = host->getGlobalContext();
        JSAutoRealm realm(cx, host->getGlobalObject());
        const char* code =
            "var total = 0; var n = vavi.IMDispatchMsgNode.getInstance();"
            "n.setListener(function (text) { total += text.length; }, null);";
        JS::CompileOptions options(cx);
        JS::SourceText<mozilla::Utf8Unit> source;
        JS::RootedValue result(cx);
        if (!source.init(cx, code, std::strlen(code), JS::SourceOwnership::Borrowed) ||
            !JS::Evaluate(cx, options, source, &result)) {
            std::abort();
        }
        // The handlers are registered without starting the SDK: answers are queued by hand.
        YVSDK::YVTool::getInstance()->registerHandlers();
        node = new IMDispatchMsgNode();  // a second node of our own, for the parts measured alone
    }
    ~BridgeFixture() { delete host; }
};

BridgeFixture& fixture() {
    static BridgeFixture* shared = nullptr;
    if (shared == nullptr) {
        shared = new BridgeFixture;
        std::atexit([] { delete shared; });
    }
    return *shared;
}

YVSDK::UpLoadFileRespond* uploadAnswer() {
    auto* r = new YVSDK::UpLoadFileRespond();
    r->result = 0;
    r->msg = "upload finished";
    r->ext = "chat-42";
    r->url = "http://127.0.0.1:8000/voice/6f1ed002ab5595859014ebf0951522d9.amr";
    r->percent = 100;
    return r;
}

// Whole: the answer queued, dispatched through the handler and the node to the callback's return.
void BM_DispatchToCallbackReturn(benchmark::State& state) {
    BridgeFixture& f = fixture();
    for (auto _ : state) {
        g_yvMsgQueue.push(YVSDK::YVMsgData{0x19011, uploadAnswer()});
        YVSDK::YVTool::getInstance()->dispatchMsg(0);
    }
    (void)f;
}

// Part one: the event text.
void BM_EventText(benchmark::State& state) {
    YVSDK::UpLoadFileRespond* r = uploadAnswer();
    for (auto _ : state) {
        benchmark::DoNotOptimize(IMDispatchMsgEvents::upLoadFileText(*r));
    }
    r->release();
}

// Part two: the listener's call with a finished text.
void BM_ListenerCall(benchmark::State& state) {
    BridgeFixture& f = fixture();
    YVSDK::UpLoadFileRespond* r = uploadAnswer();
    const std::string text = IMDispatchMsgEvents::upLoadFileText(*r);
    r->release();
    for (auto _ : state) {
        IMDispatchMsgListener::getInstance()->onMessage(f.node, text);
    }
}

// The floor: the same callback called with a string made once.
void BM_FloorBareCall(benchmark::State& state) {
    BridgeFixture& f = fixture();
    JSContext* cx = f.host->getGlobalContext();
    JSAutoRealm realm(cx, f.host->getGlobalObject());
    YVSDK::UpLoadFileRespond* r = uploadAnswer();
    JS::RootedValue text(cx, jsb::std_string_to_jsval(cx, IMDispatchMsgEvents::upLoadFileText(*r)));
    r->release();
    JS::RootedValue callback(cx);
    JS::RootedObject global(cx, f.host->getGlobalObject());
    const char* code = "(function (text) { total += text.length; })";
    JS::CompileOptions options(cx);
    JS::SourceText<mozilla::Utf8Unit> source;
    if (!source.init(cx, code, std::strlen(code), JS::SourceOwnership::Borrowed) ||
        !JS::Evaluate(cx, options, source, &callback)) {
        state.SkipWithError("no callback");
        return;
    }
    JS::RootedValue result(cx);
    for (auto _ : state) {
        if (!JS_CallFunctionValue(cx, nullptr, callback, JS::HandleValueArray(text), &result)) {
            state.SkipWithError("call failed");
            break;
        }
    }
}

BENCHMARK(BM_FloorBareCall);
BENCHMARK(BM_EventText);
BENCHMARK(BM_ListenerCall);
BENCHMARK(BM_DispatchToCallbackReturn);

}  // namespace
