// Stored callbacks and runtime teardown: a wrapper calls its function with its this object and arguments,
// reports a throwing call and leaves nothing pending, survives being destroyed by its own callback, and
// calls nothing once the runtime is torn down. Teardown listeners run at every teardown until removed.
#include <js/PropertyAndElement.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/jsb/Conversions.h"
#include "platform/jsb/JSFunctionWrapper.h"
#include "platform/jsb/ObjectLinks.h"
#include "platform/jsb/PendingException.h"
#include "platform/jsb/RuntimeTeardown.h"
#include "tests/unit/jsb/JsTestSupport.h"

namespace {

// Wraps global script functions in JSFunctionWrapper, calls them from C++, and looks at the
// outcome through script globals, the log and a C++ list of reported errors. wrap() builds a
// wrapper from names that eval() has defined first, and call() runs it without arguments. This
// shared pointer links one test with the native dropHeldCallback, which empties it from inside the
// running callback. dropAllLinks() plays the part of runtime teardown, after which wrappers must
// refuse to call and the registered listeners have run.
std::shared_ptr<JSFunctionWrapper> heldCallback;

bool dropHeldCallback(JSContext*, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    // When this pointer is the only owner, the wrapper is destroyed while its own invoke() is
    // still on the stack.
    heldCallback.reset();
    args.rval().setUndefined();
    return true;
}

class FunctionWrapperTest : public JsTest {
  protected:
    void TearDown() override {
        // Must come before the base TearDown, which destroys the context that the wrapper was made
        // with.
        heldCallback.reset();
        JsTest::TearDown();
    }

    // A wrapper of the global function `name` with the global object `self` (or null) as this.
    std::shared_ptr<JSFunctionWrapper> wrap(const char* name, const char* self = nullptr) {
        JS::RootedValue function(cx());
        JS::RootedValue thisValue(cx());
        EXPECT_TRUE(JS_GetProperty(cx(), global(), name, &function));
        if (self) {
            EXPECT_TRUE(JS_GetProperty(cx(), global(), self, &thisValue));
        }
        // Without `self`, or if that global is not an object, the wrapper gets a null this object.
        // The function value is passed on unchecked, which lets tests wrap a number.
        JS::RootedObject thisObj(cx(), thisValue.isObject() ? &thisValue.toObject() : nullptr);
        return std::make_shared<JSFunctionWrapper>(cx(), thisObj, function);
    }

    // Invokes without arguments, dropping the result.
    bool call(JSFunctionWrapper& callback) {
        JS::RootedValue result(cx());
        return callback.invoke(JS::HandleValueArray::empty(), &result);
    }

    // Uses EXPECT because ASSERT cannot return from a function with a result; after a failed
    // conversion the text is empty.
    std::string text(JS::HandleValue value) {
        std::string out;
        EXPECT_TRUE(jsb::jsval_to_std_string(cx(), value, &out));
        return out;
    }
};

TEST_F(FunctionWrapperTest, CallsWithThisAndArguments) {
    EXPECT_EQ(eval("var self = { name: 'me' }; function f(a, b) { return this.name + (a + b); } 1"), "1");
    auto callback = wrap("f", "self");
    // A collection may move the function and `self`, so the wrapper has to follow them. The result
    // "me3" needs the right this object as well as both arguments: 'me' + (1 + 2).
    collect();
    JS::RootedValueArray<2> args(cx());
    args[0].setInt32(1);
    args[1].setInt32(2);
    JS::RootedValue result(cx());
    ASSERT_TRUE(callback->invoke(args, &result));
    EXPECT_EQ(text(result), "me3");
}

TEST_F(FunctionWrapperTest, ThrowingCallIsReportedAndLeavesNothingPending) {
    EXPECT_EQ(eval("function bad() { throw new Error('boom 100%s'); } 1"), "1");
    auto callback = wrap("bad");
    EXPECT_FALSE(call(*callback));
    EXPECT_FALSE(JS_IsExceptionPending(cx()));
    ASSERT_FALSE(logLines().empty());
    // The place comes from the file name and first line that eval() sets. The %s in the message
    // must arrive as it is.
    EXPECT_EQ(logLines().back(), "test.js:1: Error: boom 100%s");

    std::vector<std::string> reported;
    // Replaces the logging seen above. The reporter is called with the exception still pending and
    // clears it by taking its text.
    jsb::setPendingExceptionReporter(
        [&reported](JSContext* failing) { reported.push_back(takePendingExceptionText(failing)); });
    EXPECT_FALSE(call(*callback));
    EXPECT_FALSE(JS_IsExceptionPending(cx()));
    EXPECT_EQ(reported, std::vector<std::string>{"Error: boom 100%s"});
}

TEST_F(FunctionWrapperTest, NothingIsCalledAfterTeardown) {
    EXPECT_EQ(eval("var calls = 0; function count() { return ++calls; } 1"), "1");
    auto callback = wrap("count");
    ASSERT_TRUE(call(*callback));
    jsb::dropAllLinks(cx());
    EXPECT_FALSE(callback->isValid());
    EXPECT_FALSE(call(*callback));
    // Still 1 from the call before teardown. The context itself lives on after dropAllLinks(), so
    // the script can be asked.
    EXPECT_EQ(eval("calls"), "1");
}

TEST_F(FunctionWrapperTest, NonFunctionCallsNothing) {
    EXPECT_EQ(eval("var notAFunction = 5; 1"), "1");
    auto callback = wrap("notAFunction");
    // invoke() gives false with no exception pending for a value that is not a function;
    // invokeAnyValue() below reports a TypeError for the same value.
    EXPECT_FALSE(call(*callback));
    EXPECT_FALSE(JS_IsExceptionPending(cx()));
}

// invokeAnyValue: the argument is made in the callback's realm just before the call, a value that is not a
// function raises the engine's TypeError (reported, nothing left pending), and a torn-down wrapper makes
// and calls nothing.
TEST_F(FunctionWrapperTest, InvokeAnyValueRaisesForANonFunction) {
    EXPECT_EQ(eval("var self = { got: [] }; function take(v) { this.got.push(v); } var notAFunction = 5; 1"), "1");
    std::vector<std::string> reported;
    jsb::setPendingExceptionReporter(
        [&reported](JSContext* failing) { reported.push_back(takePendingExceptionText(failing)); });
    int made = 0;
    // The argument is the number of times the maker has run, so `made` also shows whether a
    // failing call got as far as making one.
    auto argumentMaker = [&made](JSContext*, JS::MutableHandleValue argument) { argument.setInt32(++made); };

    auto function = wrap("take", "self");
    EXPECT_TRUE(function->invokeAnyValue(argumentMaker));
    EXPECT_EQ(eval("self.got.join()"), "1");

    auto notFunction = wrap("notAFunction", "self");
    EXPECT_FALSE(notFunction->invokeAnyValue(argumentMaker));
    EXPECT_FALSE(JS_IsExceptionPending(cx()));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].find("TypeError"), std::string::npos) << reported[0];
    EXPECT_EQ(made, 2) << "the argument is made before the call fails";

    jsb::dropAllLinks(cx());
    EXPECT_FALSE(function->invokeAnyValue(argumentMaker));
    EXPECT_EQ(made, 2);
    // The reporter refers to the local vector, so it is removed before that vector goes out of
    // scope.
    jsb::setPendingExceptionReporter({});
}

TEST_F(FunctionWrapperTest, CallbackMayDestroyItsOwnWrapper) {
    ASSERT_TRUE(JS_DefineFunction(cx(), global(), "dropHeldCallback", dropHeldCallback, 0, 0));
    EXPECT_EQ(eval("function replaceMe() { dropHeldCallback(); gc(); return 'done'; } 1"), "1");
    heldCallback = wrap("replaceMe");
    // A raw pointer, because a second shared_ptr would keep the wrapper alive and defeat the test.
    // After invoke() it points to a destroyed wrapper and must not be used.
    JSFunctionWrapper* running = heldCallback.get();
    JS::RootedValue result(cx());
    // The callback drops its wrapper, collects, and only then returns, so invoke() must not touch
    // its members afterwards and must still deliver 'done'.
    ASSERT_TRUE(running->invoke(JS::HandleValueArray::empty(), &result));
    EXPECT_EQ(heldCallback, nullptr);
    EXPECT_EQ(text(result), "done");
}

TEST_F(FunctionWrapperTest, TeardownListenersRunAtEveryTeardownUntilRemoved) {
    int runs = 0;
    int removedRuns = 0;
    int kept = jsb::addRuntimeTeardownListener([&runs] { ++runs; });
    int removed = jsb::addRuntimeTeardownListener([&removedRuns] { ++removedRuns; });
    int selfRemoving = 0;
    // The id is known only after registration, so the listener captures the variable by reference
    // and reads it when it runs. It also changes the set of listeners during the teardown that is
    // calling them.
    selfRemoving = jsb::addRuntimeTeardownListener(
        [&selfRemoving] { jsb::removeRuntimeTeardownListener(selfRemoving); });
    jsb::dropAllLinks(cx());
    jsb::removeRuntimeTeardownListener(removed);
    jsb::dropAllLinks(cx());
    jsb::removeRuntimeTeardownListener(kept);
    jsb::dropAllLinks(cx());
    // The kept listener runs in the first two teardowns and is removed before the third; the other
    // one is removed after the first.
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(removedRuns, 1);
}

}  // namespace
