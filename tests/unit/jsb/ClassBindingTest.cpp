// The class-binding helper and the object links, on a small test class "Counter": the "this" checks
// (the prototype's empty slot included), the error texts, the standard prototype properties, "_ctor",
// and the lifetimes: rooted objects of `new`, native-created objects (get-or-create, "__cppCreated"),
// plain links freed by the finalizer, links dropped at teardown or by unlinkNative. Collections are forced
// between making an object and using it, and finalizers are counted.
#include <js/GCAPI.h>
#include <js/PropertyAndElement.h>
#include <js/SliceBudget.h>

#include <string>

#include "platform/jsb/BindingErrors.h"
#include "platform/jsb/ClassBinding.h"
#include "platform/jsb/Namespace.h"
#include "tests/unit/jsb/JsTestSupport.h"

namespace {

// Puts the natives of a small Counter class behind a script class and checks them from both sides:
// scripts run through eval() and give back text, while C++ reads linkCount() and the static
// destroyed count. A script gets an object in three ways, new, make() and plain(), which stand for
// the three kinds of link; value() goes back from the object to its native. The fixture registers
// the class on a fresh global before each test. Lifetime tests then alternate eval() with
// collect(), dropAllLinks() or unlinkNative(), so the order of those calls is what is tested.
struct Counter {
    static int destroyed;
    explicit Counter(int start = 0) : value(start) {}
    ~Counter() { ++destroyed; }
    int value;
};
// One count for the whole process, so SetUp zeroes it before each test. The natives in `owned` are
// static and die only at exit, so a non-zero count during a test means that a Counter made with
// `new` was freed.
int Counter::destroyed = 0;

// Natives that the test owns: what "Counter.make(i)" wraps.
Counter owned[4] = {Counter(40), Counter(41), Counter(42), Counter(43)};

// Passing the class itself and the native type to the base makes init(), constructRooted(),
// nativeOf() and wrap() work on Counter.
class CounterClass : public jsb::ClassBinding<CounterClass, Counter> {
  public:
    // Scripts find the constructor under this name, and the tables below expect the same text in
    // the prototype's _className.
    static constexpr const char* kClassName = "Counter";
};

bool js_test_Counter_constructor(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    // The script's arguments do not reach the native, whose value is 0; they go on to the
    // prototype's _ctor, if a script has set one. So `new Counter(2, 3)` still wraps Counter(0),
    // while _ctor sees 2 and 3.
    return CounterClass::constructRooted(cx, args, new Counter());
}

bool js_test_Counter_value(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    // Gives null when `this` has no native: the prototype, a plain object, a number, or an object
    // whose link was dropped. The test for null must come before counter->value, and it precedes
    // the argument check, so a bad `this` is reported first even if the argument count is wrong
    // too.
    Counter* counter = CounterClass::nativeOf(args);
    if (!counter) {
        return JSB_REPORT_INVALID_NATIVE_OBJECT(cx, "js_test_Counter_value");
    }
    if (argc != 0) {
        // With the expected count passed, the message ends in ", was expecting 0"; make() leaves
        // it out and gets the shorter text. The table of errors has a row for each form.
        return jsb::reportWrongArgumentCount(cx, "js_test_Counter_value", argc, 0);
    }
    args.rval().setInt32(counter->value);
    return true;
}

// Counter.make(i): the object of owned[i] (i defaults to 0).
bool js_test_Counter_make(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc > 1) {
        return jsb::reportWrongArgumentCount(cx, "js_test_Counter_make");
    }
    // args.get(0) gives undefined for a missing argument, so args[0] is read only once an int32 is
    // known to be there. Any other kind of value, 1.5 or '2' for instance, selects owned[0].
    int index = args.get(0).isInt32() ? args[0].toInt32() : 0;
    JS::RootedObject obj(cx);
    // The mask keeps the index within the four natives whatever the script passes: 5 gives 1, and
    // -1 gives 3. A loop over thousands of numbers therefore asks for the same four natives again
    // and again.
    if (!CounterClass::wrap(cx, &owned[index & 3], &obj)) {
        return false;
    }
    args.rval().setObject(*obj);
    return true;
}

// Counter.plain(): an object linked neither as rooted nor as native-created; its finalizer frees it.
bool js_test_Counter_plain(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    auto* counter = new Counter(7);
    JS::RootedObject obj(cx);
    // Until the link exists the native belongs to this function, which deletes it on failure.
    // After success the object's finalizer owns it, and deleting it here as well would free it
    // twice.
    if (!jsb::newLinkedObject(cx, jsb::typeClassOf(counter), counter, jsb::LinkOwnership::kPlain, &obj)) {
        delete counter;
        return false;
    }
    args.rval().setObject(*obj);
    return true;
}

class ClassBindingTest : public JsTest {
  protected:
    void SetUp() override {
        JsTest::SetUp();
        // value() is an instance method and needs a linked `this`; make() and plain() sit on the
        // constructor and take none. JS_FS_END must close each array, as the engine reads entries
        // until it meets that mark.
        static const JSFunctionSpec methods[] = {JS_FN("value", js_test_Counter_value, 0, 0), JS_FS_END};
        static const JSFunctionSpec statics[] = {JS_FN("make", js_test_Counter_make, 0, 0),
                                                 JS_FN("plain", js_test_Counter_plain, 0, 0), JS_FS_END};
        jsb::ClassSetup setup;
        setup.constructor = js_test_Counter_constructor;
        setup.methods = methods;
        setup.staticMethods = statics;
        ASSERT_TRUE(CounterClass::init(cx(), global(), nullptr, setup));
        // Zeroed last, so that Counters destroyed by earlier tests do not show up in this test's
        // count.
        Counter::destroyed = 0;
    }

    // Gives null if the property is missing or not an object. The pointer is not rooted, so a
    // caller uses it at once or puts it in a Rooted before anything can collect. Scripts must
    // declare such names with var, since let and const do not make properties of the global
    // object.
    JSObject* globalObject(const char* name) {
        JS::RootedValue value(cx());
        if (!JS_GetProperty(cx(), global(), name, &value) || !value.isObject()) {
            return nullptr;
        }
        return &value.toObject();
    }
};

using ClassBindingTable = ScriptTable<ClassBindingTest>;

TEST_P(ClassBindingTable, GivesExpectedValue) { expectRow(); }

// The first four rows are four ways to have no native: the prototype itself, an unrelated object,
// a primitive, and an object that inherits from the prototype without having been made by the
// binding. The last one finds value() by inheritance, so only the check of `this` stops it. The
// "throws: " prefix comes from eval(); the final row catches the error in script and sees the bare
// message.
INSTANTIATE_TEST_SUITE_P(
    ThisChecksAndErrors, ClassBindingTable,
    ::testing::Values(
        ScriptCase{"Counter.prototype.value()",
                   "throws: Error: js_test_Counter_value : Invalid Native Object"},
        ScriptCase{"Counter.prototype.value.call({})",
                   "throws: Error: js_test_Counter_value : Invalid Native Object"},
        ScriptCase{"Counter.prototype.value.call(5)",
                   "throws: Error: js_test_Counter_value : Invalid Native Object"},
        ScriptCase{"Counter.prototype.value.call(Object.create(Counter.prototype))",
                   "throws: Error: js_test_Counter_value : Invalid Native Object"},
        ScriptCase{"new Counter().value(1, 2)",
                   "throws: Error: js_test_Counter_value : wrong number of arguments: 2, was expecting 0"},
        ScriptCase{"Counter.make(1, 2)", "throws: Error: js_test_Counter_make : wrong number of arguments"},
        ScriptCase{"try { Counter.prototype.value(); 'not thrown' } catch (e) { 'caught ' + e.message }",
                   "caught js_test_Counter_value : Invalid Native Object"}));

// The _ctor rows show that it runs with the arguments of `new` (2 + 3 gives 5), that its exception
// reaches the caller, and that a _ctor that cannot be called raises a TypeError. Identity rows
// compare with ===, because make() must return the existing object for a native. The tag set
// before gc() would be missing if a second object had been made for owned[3].
INSTANTIATE_TEST_SUITE_P(
    ObjectsAndProperties, ClassBindingTable,
    ::testing::Values(
        ScriptCase{"[Counter.prototype._className, Counter.prototype.__nativeObj, "
                   "Counter.prototype.__is_ref].join()",
                   "Counter,true,false"},
        ScriptCase{"new Counter().value()", "0"}, ScriptCase{"new Counter() instanceof Counter", "true"},
        ScriptCase{"Counter.prototype._ctor = function (a, b) { this.sum = a + b; }; new Counter(2, 3).sum",
                   "5"},
        ScriptCase{"Counter.prototype._ctor = function () { throw new Error('ctor failed'); };"
                   "try { new Counter(); 'constructed' } catch (e) { e.message }",
                   "ctor failed"},
        ScriptCase{"Counter.prototype._ctor = 3; try { new Counter(); 'constructed' } catch (e) { e.name }",
                   "TypeError"},
        ScriptCase{"Counter.make(1).value()", "41"},
        ScriptCase{"Counter.make(2) === Counter.make(2)", "true"},
        ScriptCase{"Counter.make(1) === Counter.make(2)", "false"},
        ScriptCase{"Counter.make().__cppCreated", "true"},
        ScriptCase{"new Counter().__cppCreated", "undefined"},
        ScriptCase{"var kept = Counter.make(3); kept.tag = 'x'; gc(); Counter.make(3) === kept && kept.tag",
                   "x"},
        ScriptCase{"var made = new Counter(); gc(); made.value()", "0"}));

// The error gives two log lines, the place and then the message. The place is matched in pieces,
// since the path and line depend on the build; rfind(text, 0) == 0 asks whether the line starts
// with that text.
TEST_F(ClassBindingTest, InvalidNativeObjectIsLoggedWithTheBindingErrorLine) {
    EXPECT_EQ(eval("Counter.prototype.value()"),
              "throws: Error: js_test_Counter_value : Invalid Native Object");
    // An ASSERT, because the lines below index the log and must not run on a shorter one.
    ASSERT_EQ(logLines().size(), 2u);
    EXPECT_EQ(logLines()[0].rfind("jsb: ERROR: File ", 0), 0u) << logLines()[0];
    EXPECT_NE(logLines()[0].find("ClassBindingTest.cpp: Line: "), std::string::npos) << logLines()[0];
    EXPECT_NE(logLines()[0].find(", Function: js_test_Counter_value"), std::string::npos) << logLines()[0];
    EXPECT_EQ(logLines()[1], "js_test_Counter_value : Invalid Native Object");
}

TEST_F(ClassBindingTest, WrongArgumentCountIsRaisedButNotLogged) {
    EXPECT_NE(eval("new Counter().value(1)").find("wrong number of arguments: 1, was expecting 0"),
              std::string::npos);
    EXPECT_TRUE(logLines().empty());
}

TEST_F(ClassBindingTest, MessagesAreNeverFormatStrings) {
    // Used as a printf format, this text would make %s, %n and %d take arguments that were not
    // passed. It must come out unchanged in both the exception and the log. The call is made from
    // C++, so the exception stays pending until the next line takes it.
    jsb::reportBindingError(cx(), "file.cpp", 7, "fn", "100%s %n %d done");
    EXPECT_EQ(takePendingExceptionText(cx()), "Error: 100%s %n %d done");
    ASSERT_EQ(logLines().size(), 2u);
    EXPECT_EQ(logLines()[0], "jsb: ERROR: File file.cpp: Line: 7, Function: fn");
    EXPECT_EQ(logLines()[1], "100%s %n %d done");
}

TEST_F(ClassBindingTest, BindingErrorKeepsAnExceptionAlreadyPending) {
    JS_ReportErrorASCII(cx(), "first");
    // The macro returns false, so a native can return its result directly. The script gets the
    // first error, which is the cause, while the second is still logged.
    EXPECT_FALSE(JSB_REPORT_ARGUMENT_ERROR(cx(), "fn"));
    EXPECT_EQ(takePendingExceptionText(cx()), "Error: first");
    EXPECT_EQ(logLines().back(), "fn : Error processing arguments");
}

TEST_F(ClassBindingTest, RootedObjectsOfNewOutliveCollectionAndTeardown) {
    EXPECT_EQ(eval("for (var i = 0; i < 3; i++) new Counter(); 'made'"), "made");
    // No script variable holds the three objects, so only the roots of their links can bring them
    // through this collection.
    collect();
    EXPECT_EQ(jsb::linkCount(), 3u);
    jsb::dropAllLinks(cx());
    collect();
    EXPECT_EQ(jsb::linkCount(), 0u);
    EXPECT_EQ(Counter::destroyed, 0) << "the native object of a `new` object is never freed";
}

TEST_F(ClassBindingTest, FinalizerFreesNativeOfPlainLinkOnce) {
    EXPECT_EQ(eval("for (var i = 0; i < 5; i++) Counter.plain(); 'made'"), "made");
    EXPECT_EQ(jsb::linkCount(), 5u);
    collect();
    EXPECT_EQ(Counter::destroyed, 5);
    EXPECT_EQ(jsb::linkCount(), 0u);
    // A second collection would raise the count beyond 5 if a finalizer or a left-over link could
    // free the same native again.
    collect();
    EXPECT_EQ(Counter::destroyed, 5);
}

TEST_F(ClassBindingTest, CollectedNativeCreatedObjectDropsItsLinkAndLeavesTheNative) {
    EXPECT_EQ(eval("Counter.make(1).tag = 'old'; 'made'"), "made");
    collect();
    EXPECT_EQ(jsb::linkCount(), 0u);
    EXPECT_EQ(Counter::destroyed, 0);
    // The native survived in `owned`, so make(1) builds a new object for it: the value is still 41
    // but the tag is gone. An undefined element joins as empty text, hence ",41".
    EXPECT_EQ(eval("var again = Counter.make(1); [again.tag, again.value()].join()"), ",41");
}

// An object is kept at i = 500, 1500, 2500 and 3500. Since kept.length is 0 to 3 at those moments,
// kept[i] wraps owned[i], whose value is 40 + i. The closing script checks both directions after
// the move: from native to object by identity, and from object to native by value.
TEST_F(ClassBindingTest, LinksFollowObjectsMovedByCompaction) {
    // The kept objects sit in arenas of objects that die, so that a shrinking collection moves them.
    EXPECT_EQ(eval("var kept = [];"
                   "for (var i = 0; i < 4000; i++) { Counter.plain(); if (i % 1000 == 500) "
                   "kept.push(Counter.make(kept.length)); }"
                   "kept.length"),
              "4");
    // The engine collects only the zones chosen beforehand, so this call must precede the
    // collection. Shrink is the option that asks for compaction.
    JS::PrepareForFullGC(cx());
    JS::NonIncrementalGC(cx(), JS::GCOptions::Shrink, JS::GCReason::API);
    EXPECT_EQ(Counter::destroyed, 4000);
    EXPECT_EQ(eval("kept.every((object, i) => Counter.make(i) === object && object.value() === 40 + i)"),
              "true");
}

TEST_F(ClassBindingTest, GetOrCreateDuringIncrementalCollection) {
    EXPECT_EQ(eval("for (var i = 0; i < 2000; i++) { Counter.make(i); new Object(); } var kept = "
                   "Counter.make(0); 1"),
              "1");
    // Without this setting the collection could not be split, and no script would run between its
    // slices.
    JS_SetGCParameter(cx(), JSGC_INCREMENTAL_GC_ENABLED, 1);
    JS::PrepareForFullGC(cx());
    // The budget is kept small so that the collection stops early and many slices are needed.
    JS::StartIncrementalGC(cx(), JS::GCOptions::Normal, JS::GCReason::API,
                           js::SliceBudget(js::WorkBudget(200)));
    int slices = 0;
    // The limit on slices turns a collection that makes no progress into a failed expectation
    // instead of an endless loop.
    for (; slices < 10000 && JS::IsIncrementalGCInProgress(cx()); ++slices) {
        // Asks for a native whose object the script holds, and for one whose object nothing need
        // hold, while the collector is part way through. An object handed out now must not be
        // swept later in the same collection. If the first comparison fails, the text is "false"
        // instead of "41".
        ASSERT_EQ(eval("Counter.make(0) === kept && Counter.make(1).value()"), "41");
        if (!JS::IsIncrementalGCInProgress(cx())) {
            break;  // the script's allocations finished the collection
        }
        // Chooses the zones already being collected; it is needed again before each slice.
        JS::PrepareForIncrementalGC(cx());
        JS::IncrementalGCSlice(cx(), JS::GCReason::API, js::SliceBudget(js::WorkBudget(200)));
    }
    EXPECT_GT(slices, 1) << "the collection must run in slices with script in between";
    EXPECT_FALSE(JS::IsIncrementalGCInProgress(cx()));
    EXPECT_EQ(Counter::destroyed, 0);
}

// Covers all three kinds of link at once. The script objects remain, as globals, but lose their
// natives, so value() takes its null branch.
TEST_F(ClassBindingTest, DroppedLinksMakeMethodsReportInvalidNativeObject) {
    EXPECT_EQ(eval("var a = new Counter(); var b = Counter.make(); var c = Counter.plain(); 'made'"), "made");
    JS::RootedObject a(cx(), globalObject("a"));
    EXPECT_TRUE(jsb::isLinkedObject(a));
    jsb::dropAllLinks(cx());
    EXPECT_FALSE(jsb::isLinkedObject(a));
    for (const char* name : {"a", "b", "c"}) {
        EXPECT_EQ(eval(std::string(name) + ".value()"),
                  "throws: Error: js_test_Counter_value : Invalid Native Object")
            << name;
    }
    collect();
    EXPECT_EQ(Counter::destroyed, 0) << "once unlinked, no finalizer frees a native object";
}

TEST_F(ClassBindingTest, UnlinkNativeCutsTheScriptObjectOff) {
    EXPECT_EQ(eval("var m = Counter.make(2); m.value()"), "42");
    jsb::unlinkNative(&owned[2]);
    EXPECT_EQ(eval("m.value()"), "throws: Error: js_test_Counter_value : Invalid Native Object");
    // With the link gone, make(2) finds no object for owned[2] and makes a new one; `m` stays cut
    // off.
    EXPECT_EQ(eval("Counter.make(2) === m"), "false");
}

TEST_F(ClassBindingTest, IsLinkedObjectOnlyForLinkedObjectsOfBindingClasses) {
    EXPECT_EQ(eval("var plainObject = {}; var linked = Counter.make(); var array = new Uint8Array(2); 1"),
              "1");
    EXPECT_FALSE(jsb::isLinkedObject(globalObject("plainObject")));
    // A typed array is a native engine object with a class and internal slots of its own, so the
    // check must tell classes apart and not merely look for a filled slot.
    EXPECT_FALSE(jsb::isLinkedObject(globalObject("array")));
    EXPECT_TRUE(jsb::isLinkedObject(globalObject("linked")));
    JS::RootedValue counter(cx());
    ASSERT_TRUE(JS_GetProperty(cx(), global(), "Counter", &counter));
    JS::RootedObject constructor(cx(), &counter.toObject());
    JS::RootedValue proto(cx());
    ASSERT_TRUE(JS_GetProperty(cx(), constructor, "prototype", &proto));
    EXPECT_FALSE(jsb::isLinkedObject(&proto.toObject())) << "the prototype is of the class but has no native";
}

TEST_F(ClassBindingTest, NamespaceIsMadeOnceAndReplacesNonObjects) {
    JS::RootedObject first(cx());
    ASSERT_TRUE(jsb::getOrCreateNamespace(cx(), global(), "ns", &first));
    JS::RootedObject second(cx());
    ASSERT_TRUE(jsb::getOrCreateNamespace(cx(), global(), "ns", &second));
    // Both are rooted, so the comparison holds even if a collection moved the object between the
    // two calls.
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(eval("var existing = { x: 1 }; 1"), "1");
    JS::RootedObject existing(cx());
    // An object already there is taken over with its properties, so x must still be 1; the number
    // further down gives way to a new object.
    ASSERT_TRUE(jsb::getOrCreateNamespace(cx(), global(), "existing", &existing));
    EXPECT_EQ(eval("existing.x"), "1");
    EXPECT_EQ(eval("globalThis.number = 5; 1"), "1");
    JS::RootedObject replaced(cx());
    ASSERT_TRUE(jsb::getOrCreateNamespace(cx(), global(), "number", &replaced));
    EXPECT_EQ(eval("typeof number"), "object");
}

TEST_F(ClassBindingTest, RegistrationAfterReleasedPrototypesTakesTheNewPrototype) {
    // What a restart does to the registry: the prototypes go, and the class is registered once more.
    jsb::dropAllLinks(cx());
    jsb::releaseClassPrototypes();
    // Between release and registration, wrap() has no prototype to use and must raise an error.
    // eval() takes that exception, so nothing is pending when init() runs.
    EXPECT_NE(eval("Counter.make(1)").find("no script class is registered"), std::string::npos);
    jsb::ClassSetup setup;
    setup.constructor = js_test_Counter_constructor;
    static const JSFunctionSpec statics[] = {JS_FN("make", js_test_Counter_make, 0, 0), JS_FS_END};
    setup.staticMethods = statics;
    ASSERT_TRUE(CounterClass::init(cx(), global(), nullptr, setup));
    // instanceof compares with the current Counter.prototype. Both ways of making an object are
    // tried, since either would give false if it still used the prototype from SetUp.
    EXPECT_EQ(eval("Counter.make(1) instanceof Counter && new Counter() instanceof Counter"), "true");
}

}  // namespace
