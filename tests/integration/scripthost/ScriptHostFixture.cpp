// The per-test host and folder, and the test natives.
#include "ScriptHostFixture.h"

#include <js/CompilationAndEvaluation.h>
#include <js/Conversions.h>
#include <js/Exception.h>
#include <js/SourceText.h>
#include <jsapi.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/engine/Director.h"
#include "platform/engine/FileUtils.h"
#include "platform/engine/ScriptEngineManager.h"
#include "platform/jsb/ObjectLinks.h"

namespace testnatives {

// Gives each test its own folder and host, and gives scripts natives that leave traces in C++
// state. SetUp makes the folder the only search path and fetches the host, which startHost() or a
// test's own launch code then starts. The file helpers fill the folder, running the scriptc
// program for compiled forms, and eval() turns both results and errors into text. TearDown
// disposes of the host, the director and the file utilities, so the next test begins with new
// ones.
int linkedNative = 0;

// One list for the whole process, created on first use; SetUp clears it so that tests don't see
// each other's entries.
std::vector<std::string>& records() {
    static std::vector<std::string> seen;
    return seen;
}

namespace {

const JSClass kLinkedClass = {"TestLinked", JSCLASS_HAS_RESERVED_SLOTS(1), nullptr, nullptr, nullptr,
                              nullptr};

// A missing argument reads as undefined and is recorded as "undefined". Returning false hands the
// exception left by a failed conversion on to the calling script.
bool record(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JS::RootedString text(cx, JS::ToString(cx, args.get(0)));
    if (!text) {
        return false;
    }
    JS::UniqueChars bytes = JS_EncodeStringToUTF8(cx, text);
    if (!bytes) {
        return false;
    }
    records().push_back(bytes.get());
    args.rval().setUndefined();
    return true;
}

// Each call makes a new script object but links it to the same address, &linkedNative, which tests
// then look up.
bool makeLinked(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JS::RootedObject object(cx, JS_NewObject(cx, &kLinkedClass));
    if (!object || !jsb::linkObject(cx, object, &linkedNative, nullptr, jsb::LinkOwnership::kNativeCreated)) {
        return false;
    }
    args.rval().setObject(*object);
    return true;
}

}  // namespace

// Runs again for each new context, because a restart brings a new global without these functions.
void registerTestNatives(JSContext* cx, JS::HandleObject global) {
    jsb::registerLinkableClass(&kLinkedClass);
    if (!JS_DefineFunction(cx, global, "record", record, 1, 0) ||
        !JS_DefineFunction(cx, global, "makeLinked", makeLinked, 0, 0)) {
        return;
    }
}

}  // namespace testnatives

void ScriptHostTest::SetUp() {
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/scripthost-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    _folder = pattern;
    cocos2d::FileUtils::getInstance()->setSearchPaths({_folder});
    testnatives::records().clear();
    // An empty default that a derived SetUp can overwrite before the host starts.
    writeFile("script/jsb_prepare.js", "");
    host = getScriptHost();
}

void ScriptHostTest::TearDown() {
    // Just one branch disposes of the host, so a test that hands it to the manager must set
    // hostInManager.
    if (hostInManager) {
        cocos2d::ScriptEngineManager::destroyInstance();
    } else {
        delete host;
    }
    // Queued functions may capture the test object, so they are dropped while the director's
    // scheduler still exists.
    cocos2d::Director::getInstance()->getScheduler()->removeAllFunctionsToBePerformedInCocosThread();
    cocos2d::Director::destroyInstance();
    cocos2d::FileUtils::destroyInstance();
    const std::string remove = "rm -rf '" + _folder + "'";
    EXPECT_EQ(std::system(remove.c_str()), 0);
}

void ScriptHostTest::startHost() {
    // Added before the start, so that the global made there receives the test natives.
    host->addRegistrationHook(testnatives::registerTestNatives);
    host->startScriptHost();
    ASSERT_NE(host->getGlobalContext(), nullptr);
}

void ScriptHostTest::writeFile(const std::string& name, const std::string& bytes) const {
    const std::string full = path(name);
    // path() puts a slash before the name, so there is always one to cut at; "script/x.js" yields
    // the folder's "script" directory.
    const std::string directory = full.substr(0, full.find_last_of('/'));
    ASSERT_EQ(std::system(("mkdir -p '" + directory + "'").c_str()), 0);
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << full;
}

void ScriptHostTest::compileFixture(const std::string& scriptName, const std::string& source,
                                    const std::string& name) const {
    // For name "a.jsc" the source goes to ".src/a.jsc.js", out of the way, so that no a.js appears
    // beside the compiled file.
    writeFile(".src/" + name + ".js", source);
    writeFile(name, "");  // makes the output's directory
    const std::string command = std::string("'") + SCRIPTC_PATH + "' compile --name '" + scriptName + "' '" +
                                path(".src/" + name + ".js") + "' '" + path(name) + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

void ScriptHostTest::packFixture(const std::string& jscName, const std::string& qmxName, bool raw) const {
    // Both alternatives end with the quote that opens the first path.
    const std::string command = std::string("'") + SCRIPTC_PATH + "' pack " + (raw ? "--raw '" : "'") +
                                path(jscName) + "' '" + path(qmxName) + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// A file that can't be opened gives an empty vector, not a failure.
std::vector<unsigned char> ScriptHostTest::readFile(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ScriptHostTest::eval(const std::string& code) {
    JSContext* cx = host->getGlobalContext();
    if (cx == nullptr) {
        return "error: no context";
    }
    JSAutoRealm realm(cx, host->getGlobalObject());
    JS::CompileOptions options(cx);
    options.setFileAndLine("eval", 1);
    JS::SourceText<mozilla::Utf8Unit> source;
    // Borrowed means the engine doesn't take over the buffer; code outlives the evaluation.
    if (!source.init(cx, code.data(), code.size(), JS::SourceOwnership::Borrowed)) {
        return "error: source";
    }
    JS::RootedValue value(cx);
    std::string prefix;
    if (!JS::Evaluate(cx, options, source, &value)) {
        // A failure with no pending exception is one that script can't catch, such as a terminated
        // run.
        if (!JS_GetPendingException(cx, &value)) {
            return "error: uncatchable";
        }
        // Cleared before the conversion below, which may itself run script. A thrown Error('x')
        // comes back as "error: Error: x".
        JS_ClearPendingException(cx);
        prefix = "error: ";
    }
    JS::RootedString text(cx, JS::ToString(cx, value));
    JS::UniqueChars bytes = text ? JS_EncodeStringToUTF8(cx, text) : nullptr;
    // Some values have no text: converting a symbol throws, and that new exception must not stay
    // pending for the next call.
    if (!bytes) {
        JS_ClearPendingException(cx);
        return "error: unprintable";
    }
    return prefix + bytes.get();
}

void ScriptHostTest::runFrames(int count) {
    for (int i = 0; i < count; ++i) {
        cocos2d::Director::getInstance()->mainLoop(1.0f / 60);
    }
}
