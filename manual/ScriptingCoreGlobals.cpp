// The host's first registration hook: "cc", "__jsc__" and the global functions the scripts rely on
// (loading, cache clean-up, restart, "close", platform texts, object validity, the log).
#include <js/Conversions.h>
#include <js/PropertyAndElement.h>
#include <jsapi.h>

#include <string>

#include "manual/ScriptingCore.h"
#include "manual/ScriptingCoreInternal.h"
#include "platform/engine/Application.h"
#include "platform/engine/Director.h"
#include "platform/engine/EventDispatcher.h"
#include "platform/jsb/BindingErrors.h"
#include "platform/jsb/ObjectLinks.h"

namespace {

// Without the read-only flag a script may still assign over the property, but cannot delete it.
// The two sets below refuse assignment as well, and only kAll also makes the name show up in
// for-in loops.
constexpr unsigned kPermanent = JSPROP_PERMANENT;
constexpr unsigned kReadOnlyPermanent = JSPROP_READONLY | JSPROP_PERMANENT;
constexpr unsigned kAll = JSPROP_ENUMERATE | JSPROP_READONLY | JSPROP_PERMANENT;
// Counted in bytes: a version text of 300 bytes keeps its first 255, and a shorter one passes
// through whole.
constexpr size_t kVersionTextLimit = 255;

// The value as UTF-8 text through the engine's own string conversion; false with an exception pending.
bool toUtf8(JSContext* cx, JS::HandleValue value, std::string& out) {
    // For an object this runs the script's own toString or valueOf, so it can throw and can run
    // arbitrary script code. The result is rooted because encoding it may allocate and so collect.
    JS::RootedString string(cx, JS::ToString(cx, value));
    if (!string) {
        return false;
    }
    JS::UniqueChars bytes = JS_EncodeStringToUTF8(cx, string);
    if (!bytes) {
        return false;
    }
    // The copy ends at the first NUL character, so the script string "a\0b" arrives as "a".
    out = bytes.get();
    return true;
}

// True means that there were no arguments and the caller may go on; false means that an exception
// is pending and the native must return false at once.
bool rejectArguments(JSContext* cx, const JS::CallArgs& args, const char* global) {
    if (args.length() == 0) {
        return true;
    }
    JS_ReportErrorUTF8(cx, "Invalid number of arguments in %s", global);
    return false;
}

// Runs the named file in the caller's global and returns the script's completion value. The path
// goes through string conversion, so a non-string first argument is converted rather than refused,
// while a call without arguments loads nothing and returns undefined.
bool js_executeScript(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (args.length() == 0) {
        args.rval().setUndefined();
        return true;
    }
    std::string path;
    if (!toUtf8(cx, args[0], path)) {
        return false;
    }
    // Only exactly two arguments with a string in second place are refused. With
    // executeScript("a.js", 5), or with three arguments, the extras are ignored and the file runs
    // in the current global.
    if (args.length() == 2 && args[1].isString()) {
        // Scripts may name the debugger's global, which this program never creates.
        std::string name;
        if (!toUtf8(cx, args[1], name)) {
            return false;
        }
        JS_ReportErrorUTF8(cx, "Invalid global object: %s", name.c_str());
        return false;
    }
    ScriptingCore* host = currentScriptHost();
    JS::RootedObject global(cx, JS::CurrentGlobalOrNull(cx));
    // requireScript reports and clears the failed script's exception before it returns false, so a
    // catch block in the calling script gets no error object from the file.
    return host != nullptr && host->requireScript(path, global, cx, args.rval());
}

bool js_forceGC(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    // A full collection that finishes before the call returns, so the calling script waits for it.
    JS_GC(cx);
    args.rval().setUndefined();
    return true;
}

bool js_log(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    // Only the first argument is written: log("a", "b") gives "a", and log() writes nothing and
    // still succeeds.
    if (args.length() > 0) {
        std::string text;
        if (!toUtf8(cx, args[0], text)) {
            return false;
        }
        if (ScriptingCore* host = currentScriptHost()) {
            // The text is passed as data for "%s" and not as the format itself, so a percent sign
            // in a script's message is printed and never read as a directive.
            host->logBuffer().format("%s", text.c_str());
        }
    }
    args.rval().setUndefined();
    return true;
}

bool js_getPlatform(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (!rejectArguments(cx, args, "__getPlatform")) {
        return false;
    }
    // Without an application object the answer falls back to the Linux value. Scripts receive the
    // enum's integer, so renumbering the enum changes what they compare against.
    cocos2d::Application* application = cocos2d::Application::getInstance();
    const cocos2d::Application::Platform platform =
        application != nullptr ? application->getTargetPlatform() : cocos2d::Application::Platform::OS_LINUX;
    args.rval().setInt32(static_cast<int32_t>(platform));
    return true;
}

bool js_getOS(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (!rejectArguments(cx, args, "__getOS")) {
        return false;
    }
    // The scripts compare this text; it names the system the game was made for.
    JSString* os = JS_NewStringCopyZ(cx, "Windows");
    if (os == nullptr) {
        return false;
    }
    args.rval().setString(os);
    return true;
}

bool js_getVersion(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (!rejectArguments(cx, args, "__getVersion")) {
        return false;
    }
    // Copied into a string first so that the cut and the length passed below agree.
    // JS_NewStringCopyN turns each byte into one character, which is exact for ASCII text.
    const std::string version = std::string(cocos2d::cocos2dVersion()).substr(0, kVersionTextLimit);
    JSString* text = JS_NewStringCopyN(cx, version.data(), version.size());
    if (text == nullptr) {
        return false;
    }
    args.rval().setString(text);
    return true;
}

// "__restartVM" and "__cleanAllScript": no arguments, one action of the host.
bool runHostAction(JSContext* cx, unsigned argc, JS::Value* vp, const char* function, int line,
                   void (ScriptingCore::*action)()) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (args.length() != 0) {
        // Function and line come from the calling wrapper, so the error names the native that the
        // script reached and not this shared helper.
        jsb::reportBindingError(
            cx, __FILE__, line, function,
            "wrong number of arguments: " + std::to_string(args.length()) + ", was expecting 0");
        return false;
    }
    // With no host there is nothing to act on; the call still succeeds and returns undefined.
    if (ScriptingCore* host = currentScriptHost()) {
        (host->*action)();
    }
    args.rval().setUndefined();
    return true;
}

// Only a request: the context cannot be torn down under the native that is running.
bool JSB_core_restartVM(JSContext* cx, unsigned argc, JS::Value* vp) {
    return runHostAction(cx, argc, vp, "JSB_core_restartVM", __LINE__, &ScriptingCore::requestRestart);
}

// Unlike the restart, this acts at once, while the calling script is still running. That script
// survives the loss of its cache entry because runScriptFile keeps it rooted on the stack.
bool JSB_cleanAllScript(JSContext* cx, unsigned argc, JS::Value* vp) {
    return runHostAction(cx, argc, vp, "JSB_cleanAllScript", __LINE__, &ScriptingCore::cleanAllScript);
}

// "__cleanScript" and "__cleanByModule": one string argument, taken as UTF-8 without conversion.
bool forgetScripts(JSContext* cx, unsigned argc, JS::Value* vp, const char* function, int line,
                   void (ScriptingCore::*forget)(const std::string&)) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (args.length() != 1) {
        JS_ReportErrorUTF8(cx, "Invalid number of arguments in %s", function);
        return false;
    }
    // A number such as 5 is refused here, not turned into "5". The check must also come before
    // toString() below, which is the value's accessor and requires a string.
    if (!args[0].isString()) {
        jsb::reportBindingError(cx, __FILE__, line, function, "Error js file in clean script");
        return false;
    }
    JS::RootedString string(cx, args[0].toString());
    JS::UniqueChars name = JS_EncodeStringToUTF8(cx, string);
    if (!name) {
        return false;
    }
    if (ScriptingCore* host = currentScriptHost()) {
        (host->*forget)(name.get());
    }
    args.rval().setUndefined();
    return true;
}

bool JSB_cleanScript(JSContext* cx, unsigned argc, JS::Value* vp) {
    return forgetScripts(cx, argc, vp, "JSB_cleanScript", __LINE__, &ScriptingCore::cleanScript);
}

bool JSB_cleanByModule(JSContext* cx, unsigned argc, JS::Value* vp) {
    return forgetScripts(cx, argc, vp, "JSB_cleanByModule", __LINE__, &ScriptingCore::cleanByModule);
}

// Only a wrong argument count is an error. Null, undefined, numbers and strings answer false, and
// the object test has to stand first because toObject() requires an object.
bool js_isObjectValid(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (args.length() != 1) {
        JS_ReportErrorUTF8(cx, "Invalid number of arguments: %u. Expecting: 1", args.length());
        return false;
    }
    args.rval().setBoolean(args[0].isObject() && jsb::isLinkedObject(&args[0].toObject()));
    return true;
}

// "close": the application ends; should the engine still draw a frame, the context goes after it, from
// the after-draw event rather than from inside this native.
bool js_close(JSContext*, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    cocos2d::Director* director = cocos2d::Director::getInstance();
    cocos2d::EventDispatcher* dispatcher = director->getEventDispatcher();
    // The handler needs the listener's pointer, which exists only once addCustomEventListener has
    // returned. The lambda therefore captures this shared cell, and the cell is filled after
    // registration.
    auto self = std::make_shared<cocos2d::EventListenerCustom*>(nullptr);
    cocos2d::EventListenerCustom* listener = dispatcher->addCustomEventListener(
        cocos2d::Director::EVENT_AFTER_DRAW, [self](cocos2d::EventCustom*) {
            cocos2d::EventListenerCustom* me = *self;
            // The handler takes itself out on its first run, so one "close" leads to one shutdown
            // however many frames are still drawn.
            cocos2d::Director::getInstance()->getEventDispatcher()->removeEventListener(me);
            me->release();  // the dispatcher holds the listener for the rest of this dispatch
            if (ScriptingCore* host = currentScriptHost()) {
                host->shutdownScriptContext();
            }
        });
    // This reference is the one that the handler releases. It keeps the pointer in the cell valid
    // until then, so the two calls must stay paired.
    listener->retain();
    *self = listener;
    // Asked for last, when the listener is registered and its cell filled, so that a frame drawn
    // from here on finds both ready.
    director->end();
    args.rval().setUndefined();
    return true;
}

// Accepts anything, does nothing and returns undefined; it keeps the name callable for scripts.
bool js_dumpRoot(JSContext*, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setUndefined();
    return true;
}

// One table row. argumentCount only becomes the function's "length" property; the engine does not
// enforce it, so each native checks its own arguments. The row for "require" says 1, yet require()
// without arguments succeeds.
struct GlobalFunction {
    const char* name;
    JSNative native;
    unsigned argumentCount;
    unsigned attributes;
};

// These share their natives with the global table, so a change to js_executeScript or js_forceGC
// shows under both sets of names.
const GlobalFunction kJscFunctions[] = {
    {"garbageCollect", js_forceGC, 0, kAll},
    {"dumpRoot", js_dumpRoot, 0, kAll},
    {"executeScript", js_executeScript, 1, kAll},
};

// "require" and "executeScript" run the same native, but only "require" can be replaced by a
// script. Some natives repeat their global name in error texts, so renaming a row means changing
// that text too.
const GlobalFunction kGlobalFunctions[] = {
    {"require", js_executeScript, 1, kPermanent},
    {"log", js_log, 0, kPermanent},
    {"executeScript", js_executeScript, 1, kReadOnlyPermanent},
    {"forceGC", js_forceGC, 0, kReadOnlyPermanent},
    {"__getPlatform", js_getPlatform, 0, kReadOnlyPermanent},
    {"__getOS", js_getOS, 0, kReadOnlyPermanent},
    {"__getVersion", js_getVersion, 0, kReadOnlyPermanent},
    {"__restartVM", JSB_core_restartVM, 0, kAll},
    {"__cleanScript", JSB_cleanScript, 1, kReadOnlyPermanent},
    {"__isObjectValid", js_isObjectValid, 1, kReadOnlyPermanent},
    {"close", js_close, 0, kReadOnlyPermanent},
    {"__cleanAllScript", JSB_cleanAllScript, 0, kReadOnlyPermanent},
    {"__cleanByModule", JSB_cleanByModule, 1, kReadOnlyPermanent},
};

// N is deduced from the table, so a row can be added without updating a count. The first failure
// stops the loop, and the functions defined before it stay in place.
template <size_t N>
bool defineFunctions(JSContext* cx, JS::HandleObject object, const GlobalFunction (&functions)[N]) {
    for (const GlobalFunction& function : functions) {
        if (!JS_DefineFunction(cx, object, function.name, function.native, function.argumentCount,
                               function.attributes)) {
            return false;
        }
    }
    return true;
}

bool defineScriptGlobals(JSContext* cx, JS::HandleObject global) {
    JS::RootedValue cc(cx);
    // A missing property is no failure: it reads as undefined and leads to the new object below.
    // False means that the lookup itself threw, for example in a getter.
    if (!JS_GetProperty(cx, global, "cc", &cc)) {
        return false;
    }
    if (!cc.isObject()) {  // missing, or a value that is not an object: a new object takes its place
        JS::RootedObject ccObject(cx, JS_NewPlainObject(cx));
        if (!ccObject) {
            return false;
        }
        cc.setObject(*ccObject);
        if (!JS_SetProperty(cx, global, "cc", cc)) {
            return false;
        }
    }

    JS::RootedObject jsc(cx, JS_NewPlainObject(cx));
    if (!jsc) {
        JS_ClearPendingException(cx);  // "__jsc__" is then null
    }
    JS::RootedValue jscValue(cx, jsc ? JS::ObjectValue(*jsc) : JS::NullValue());
    if (!JS_SetProperty(cx, global, "__jsc__", jscValue)) {
        return false;
    }
    // The object is already published at this point, but filling it now works the same, since the
    // global holds a reference to this very object. When it could not be made, the global
    // functions below are still defined.
    if (jsc && !defineFunctions(cx, jsc, kJscFunctions)) {
        return false;
    }
    return defineFunctions(cx, global, kGlobalFunctions);
}

}  // namespace

void registerScriptGlobals(JSContext* cx, JS::HandleObject global) {
    // A failure leaves its exception pending; the host reports it after the hook.
    (void)defineScriptGlobals(cx, global);
}
