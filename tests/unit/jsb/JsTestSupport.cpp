// The script-engine test fixture (see JsTestSupport.h).
#include "tests/unit/jsb/JsTestSupport.h"

#include <js/CompilationAndEvaluation.h>
#include <js/Conversions.h>
#include <js/ErrorReport.h>
#include <js/Exception.h>
#include <js/Initialization.h>
#include <js/SourceText.h>

#include "platform/engine/Log.h"
#include "platform/jsb/Conversions.h"
#include "platform/jsb/ObjectLinks.h"
#include "platform/jsb/PendingException.h"
#include "platform/jsb/TypeRegistry.h"

namespace {

// Heap limit of the context: the default (32 MiB) is a hard limit.
constexpr uint32_t kMaxHeapBytes = 1024u * 1024u * 1024u;

// JSCLASS_GLOBAL_FLAGS marks the class as fit for a global object, and the default class
// operations supply the hooks that such an object needs.
const JSClass kGlobalClass = {"global", JSCLASS_GLOBAL_FLAGS, &JS::DefaultGlobalClassOps, nullptr, nullptr,
                              nullptr};

bool scriptCollect(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JS_GC(cx);
    args.rval().setUndefined();
    return true;
}

}  // namespace

// Leaves nothing pending on any path, so the caller can go on using the context; the result is
// empty if there was no exception. NoSideEffects keeps the report from running script code while
// it builds the text. The characters belong to the builder and are copied into the returned string
// before it goes.
std::string takePendingExceptionText(JSContext* cx) {
    if (!JS_IsExceptionPending(cx)) {
        return "";
    }
    JS::ExceptionStack stack(cx);
    if (!JS::StealPendingExceptionStack(cx, &stack)) {
        JS_ClearPendingException(cx);
        return "(unreadable exception)";
    }
    JS::ErrorReportBuilder builder(cx);
    if (!builder.init(cx, stack, JS::ErrorReportBuilder::NoSideEffects)) {
        JS_ClearPendingException(cx);
        return "(unreportable exception)";
    }
    const char* text = builder.toStringResult().c_str();
    return text ? text : "";
}

void JsTest::SetUp() {
    // Set first, so that lines logged during the rest of the set-up are caught too.
    cocos2d::setLogSink([this](const std::string& line) { logLines_.push_back(line); });
    cx_ = JS_NewContext(kMaxHeapBytes);
    ASSERT_NE(cx_, nullptr);
    // Has to run before the first global is created. After that the realm is entered, because the
    // standard classes and gc() are defined in the current realm.
    ASSERT_TRUE(JS::InitSelfHostedCode(cx_));
    JS::RealmOptions options;
    global_.init(cx_, JS_NewGlobalObject(cx_, &kGlobalClass, nullptr, JS::FireOnNewGlobalHook, options));
    ASSERT_TRUE(global_);
    realm_.emplace(cx_, global_);
    ASSERT_TRUE(JS::InitRealmStandardClasses(cx_));
    ASSERT_TRUE(JS_DefineFunction(cx_, global_, "gc", scriptCollect, 0, 0));
}

void JsTest::TearDown() {
    // SetUp may have stopped before there was a context.
    if (cx_) {
        EXPECT_FALSE(JS_IsExceptionPending(cx_)) << "left pending: " << takePendingExceptionText(cx_);
        // Links, prototypes and the reporter go while the context and realm still exist. The realm
        // is then left and the global's root released before the context is destroyed. Destroying
        // it finalizes the remaining objects, so the class records are freed only afterwards.
        jsb::dropAllLinks(cx_);
        jsb::releaseClassPrototypes();
        jsb::setPendingExceptionReporter({});
        realm_.reset();
        global_.reset();
        JS_DestroyContext(cx_);
        cx_ = nullptr;
        jsb::freeClassRecords();
    }
    // Outside the condition, because the sink captures this fixture and must be removed even when
    // no context was made.
    cocos2d::setLogSink({});
}

std::string JsTest::eval(const std::string& code) {
    JS::CompileOptions options(cx_);
    // This name and line appear in reported errors, as in "test.js:1: Error: ...".
    options.setFileAndLine("test.js", 1);
    JS::SourceText<mozilla::Utf8Unit> source;
    if (!source.init(cx_, code.data(), code.size(), JS::SourceOwnership::Borrowed)) {
        return "throws: " + takePendingExceptionText(cx_);
    }
    JS::RootedValue result(cx_);
    if (!JS::Evaluate(cx_, options, source, &result)) {
        return "throws: " + takePendingExceptionText(cx_);
    }
    // Conversion can run a script's toString() and can throw, for a symbol for instance, so a null
    // result is handled like a failed script.
    JS::RootedString text(cx_, JS::ToString(cx_, result));
    std::string utf8;
    JS::RootedValue textValue(cx_, text ? JS::StringValue(text) : JS::UndefinedValue());
    if (!text || !jsb::jsval_to_std_string(cx_, textValue, &utf8)) {
        return "throws: " + takePendingExceptionText(cx_);
    }
    return utf8;
}

void JsTest::collect() { JS_GC(cx_); }
