// The engine's script modules. "cc" gives scripts what a game loop needs on this engine layer: log, the
// director (scheduler, end, window size), per-frame updates of script objects and custom event listeners.
// Everything that holds a script object here is released when the runtime is torn down, so no update or
// listener of a destroyed runtime ever runs.
#include "platform/jsb/EngineModules.h"

#include <jsapi.h>
#include <js/Array.h>
#include <js/Conversions.h>
#include <js/PropertyAndElement.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Director.h"
#include "platform/engine/FileUtils.h"
#include "platform/engine/Log.h"
#include "platform/jsb/Conversions.h"
#include "platform/jsb/Namespace.h"
#include "platform/jsb/PendingException.h"
#include "platform/jsb/RuntimeTeardown.h"

namespace {

// Script objects held by the core module for the current runtime.
struct UpdateTarget {
    // Keeps the script object alive while it is scheduled, even if scripts drop their last
    // reference. The struct's own address serves as the scheduler key, so it must not move.
    JS::PersistentRooted<JSObject*> object;
    UpdateTarget(JSContext* cx, JSObject* target) : object(cx, target) {}
};

// Ties one dispatcher registration to two script objects: the handle identifies the entry when a
// script removes it, the callback is what runs. Both stay rooted until the entry is erased.
struct ScriptListener {
    JS::PersistentRooted<JSObject*> handle;    // the object handed to the script
    JS::PersistentRooted<JSObject*> callback;  // the function it gave
    // Null only until addCustomEventListener returns; afterwards it is what removal passes back to
    // the dispatcher.
    cocos2d::EventListenerCustom* listener = nullptr;
    ScriptListener(JSContext* cx, JSObject* h, JSObject* f) : handle(cx, h), callback(cx, f) {}
};

// Shared by the callbacks below. The entries sit behind unique_ptr because the scheduler and
// dispatcher lambdas capture raw pointers to them: growing or erasing from a vector moves the
// unique_ptrs, never the entries.
struct CoreModuleState {
    // Null from teardown until ensureTeardownListener runs again; runUpdate and runListener do
    // nothing while it is null.
    JSContext* cx = nullptr;
    std::vector<std::unique_ptr<UpdateTarget>> targets;
    std::vector<std::unique_ptr<ScriptListener>> listeners;
    int teardownListener = -1;
};

CoreModuleState& state() {
    static CoreModuleState s;
    return s;
}

// Runs at runtime teardown. Each target and listener is taken out of the director's tables before
// its entry is freed, since the lambdas there hold raw pointers to the entries. Clearing the
// vectors drops the persistent roots, which must not outlive their context. The teardownListener
// id is kept, so the next runtime does not register this function a second time.
void releaseRuntimeObjects() {
    CoreModuleState& s = state();
    cocos2d::Director* director = cocos2d::Director::getInstance();
    for (auto& target : s.targets) {
        director->getScheduler()->unscheduleUpdate(target.get());
    }
    s.targets.clear();
    for (auto& entry : s.listeners) {
        director->getEventDispatcher()->removeEventListener(entry->listener);
    }
    s.listeners.clear();
    s.cx = nullptr;
}

// Called at registration and again before an entry is added, so that cx belongs to the runtime
// that owns the new roots. Only the first call registers the teardown function; later ones just
// refresh cx.
void ensureTeardownListener(JSContext* cx) {
    CoreModuleState& s = state();
    s.cx = cx;
    if (s.teardownListener < 0) {
        s.teardownListener = jsb::addRuntimeTeardownListener(releaseRuntimeObjects);
    }
}

// Converts as script String() does, except that symbols throw: null gives "null" and undefined
// gives "undefined", unlike jsb::jsval_to_std_string, which gives "" for both. An object's own
// toString may run here, so any call can execute script and collect garbage. False leaves the
// engine's exception pending.
bool toText(JSContext* cx, JS::HandleValue value, std::string& out) {
    JS::RootedString str(cx, JS::ToString(cx, value));
    if (!str) return false;
    JS::UniqueChars chars = JS_EncodeStringToUTF8(cx, str);
    if (!chars) return false;
    out = chars.get();
    return true;
}

// Joins the arguments with single spaces, so log("a", 1, null) writes "a 1 null". The line is
// written only after all conversions succeed; if one throws, nothing is logged.
bool cc_log(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    std::string line;
    for (unsigned i = 0; i < args.length(); ++i) {
        std::string part;
        if (!toText(cx, args[i], part)) return false;
        if (i > 0) line += ' ';
        line += part;
    }
    cocos2d::logText(line);
    args.rval().setUndefined();
    return true;
}

bool director_end(JSContext*, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    cocos2d::Director::getInstance()->end();
    args.rval().setUndefined();
    return true;
}

// Returns a fresh object on each call, so a script that changes width or height changes only its
// own copy.
bool director_getWinSize(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    const cocos2d::Size size = cocos2d::Director::getInstance()->getWinSize();
    JS::RootedObject result(cx, JS_NewPlainObject(cx));
    if (!result) return false;
    // Rooted because defining the properties can trigger a collection.
    JS::RootedValue width(cx, JS::NumberValue(size.width));
    JS::RootedValue height(cx, JS::NumberValue(size.height));
    if (!JS_DefineProperty(cx, result, "width", width, JSPROP_ENUMERATE) ||
        !JS_DefineProperty(cx, result, "height", height, JSPROP_ENUMERATE)) {
        return false;
    }
    args.rval().setObject(*result);
    return true;
}

bool director_getScheduler(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    // The scheduler object is kept on the director object, made at registration. A detached call
    // (`var g = cc.director.getScheduler; g()`) has no director to read it from.
    if (!args.thisv().isObject()) {
        JS_ReportErrorASCII(cx, "getScheduler: must be called on cc.director");
        return false;
    }
    JS::RootedObject director(cx, &args.thisv().toObject());
    JS::RootedValue scheduler(cx);
    // Called on some other object, this yields undefined, or whatever that object holds under the
    // name, rather than an error.
    if (!JS_GetProperty(cx, director, "__scheduler", &scheduler)) return false;
    args.rval().set(scheduler);
    return true;
}

// Matches by object identity. The pointer returned stays valid until the entry is erased from
// targets.
UpdateTarget* findTarget(JSObject* object) {
    for (auto& target : state().targets) {
        if (target->object.get() == object) return target.get();
    }
    return nullptr;
}

// Called by the scheduler outside any script call, so it has to enter the object's realm itself
// and report an exception here, where no script caller could catch it. The method is looked up by
// name on each run, so a script may replace its update function while scheduled.
void runUpdate(UpdateTarget* target, float dt) {
    JSContext* cx = state().cx;
    if (cx == nullptr) return;
    // A stack root of its own: update may unschedule the object, which destroys target. Nothing
    // below may touch target again.
    JS::RootedObject object(cx, target->object);
    JSAutoRealm realm(cx, object);
    JS::RootedValue rval(cx);
    JS::RootedValueArray<1> argv(cx);
    argv[0].setNumber(dt);
    if (!JS_CallFunctionName(cx, object, "update", argv, &rval)) {
        jsb::reportPendingException(cx);
    }
}

bool scheduler_scheduleUpdate(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (args.length() < 1 || !args[0].isObject()) {
        JS_ReportErrorASCII(cx, "scheduleUpdate: the target must be an object");
        return false;
    }
    int32_t priority = 0;
    if (args.length() > 1 && !JS::ToInt32(cx, args[1], &priority)) return false;
    const bool paused = args.length() > 2 && JS::ToBoolean(args[2]);
    // Taken only after JS::ToInt32, which may run a script valueOf and let the collector move
    // objects; a raw pointer read earlier could be stale.
    JSObject* object = &args[0].toObject();
    if (findTarget(object) == nullptr) {
        ensureTeardownListener(cx);
        // Stored before scheduling, because the scheduler needs the entry's final address both as
        // its key and inside the lambda.
        state().targets.push_back(std::make_unique<UpdateTarget>(cx, object));
        UpdateTarget* target = state().targets.back().get();
        cocos2d::Director::getInstance()->getScheduler()->scheduleUpdate(
            target, priority, paused, [target](float dt) { runUpdate(target, dt); });
    }
    args.rval().setUndefined();
    return true;
}

// An object that was never scheduled is not an error: the loop finds nothing and the call returns
// undefined.
bool scheduler_unscheduleUpdate(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (args.length() < 1 || !args[0].isObject()) {
        JS_ReportErrorASCII(cx, "unscheduleUpdate: the target must be an object");
        return false;
    }
    auto& targets = state().targets;
    for (auto it = targets.begin(); it != targets.end(); ++it) {
        if ((*it)->object.get() == &args[0].toObject()) {
            // Must come before the erase, which frees the pointer used here as the key.
            cocos2d::Director::getInstance()->getScheduler()->unscheduleUpdate(it->get());
            targets.erase(it);  // the scheduler no longer refers to it, also inside its own update
            break;
        }
    }
    args.rval().setUndefined();
    return true;
}

// The script function gets no arguments and no this object; the event itself is not passed on. As
// in runUpdate, exceptions end here.
void runListener(ScriptListener* entry) {
    JSContext* cx = state().cx;
    if (cx == nullptr) return;
    // Copied to the stack because the callback may remove its own listener, which frees entry;
    // entry is not used after this line.
    JS::RootedObject callback(cx, entry->callback);
    JSAutoRealm realm(cx, callback);
    JS::RootedValue fval(cx, JS::ObjectValue(*callback));
    JS::RootedValue rval(cx);
    if (!JS_CallFunctionValue(cx, nullptr, fval, JS::HandleValueArray::empty(), &rval)) {
        jsb::reportPendingException(cx);
    }
}

// Returns an empty plain object whose only purpose is its identity: the script passes it to
// removeListener. Adding the same function twice makes two independent entries with different
// handles.
bool eventManager_addCustomListener(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (args.length() < 2 || !args[1].isObject() || !JS_ObjectIsFunction(&args[1].toObject())) {
        JS_ReportErrorASCII(cx, "addCustomListener: expecting an event name and a function");
        return false;
    }
    std::string name;
    // The steps that can throw, converting the name and making the handle, come before anything is
    // stored, so a failure leaves no entry behind.
    if (!toText(cx, args[0], name)) return false;
    JS::RootedObject handle(cx, JS_NewPlainObject(cx));
    if (!handle) return false;
    ensureTeardownListener(cx);
    state().listeners.push_back(std::make_unique<ScriptListener>(cx, handle, &args[1].toObject()));
    ScriptListener* entry = state().listeners.back().get();
    // The entry is already in the vector, so the lambda can capture its lasting address; the
    // listener pointer is then filled in for later removal.
    entry->listener = cocos2d::Director::getInstance()->getEventDispatcher()->addCustomEventListener(
        name, [entry](cocos2d::EventCustom*) { runListener(entry); });
    args.rval().setObject(*handle);
    return true;
}

bool eventManager_removeListener(JSContext*, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    // Set first so that every exit returns undefined. Unlike unscheduleUpdate, a missing or
    // non-object argument is ignored, as is a handle that is unknown or already removed.
    args.rval().setUndefined();
    if (args.length() < 1 || !args[0].isObject()) return true;
    auto& listeners = state().listeners;
    for (auto it = listeners.begin(); it != listeners.end(); ++it) {
        if ((*it)->handle.get() == &args[0].toObject()) {
            cocos2d::Director::getInstance()->getEventDispatcher()->removeEventListener((*it)->listener);
            // The dispatcher never calls a removed listener again, so the entry can go now.
            listeners.erase(it);
            break;
        }
    }
    return true;
}

bool fileUtils_getWritablePath(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    const std::string path = cocos2d::FileUtils::getInstance()->getWritablePath();
    // The script sees null when the path is not valid UTF-8, so callers cannot count on a string.
    args.rval().set(jsb::std_string_to_jsval(cx, path));
    return true;
}

bool fileUtils_getSearchPaths(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    const auto& paths = cocos2d::FileUtils::getInstance()->getSearchPaths();
    JS::RootedObject array(cx, JS::NewArrayObject(cx, paths.size()));
    if (!array) return false;
    for (size_t i = 0; i < paths.size(); ++i) {
        // A path that is not valid UTF-8 becomes a null element, keeping the others at their
        // index: "a/", a malformed path and "b/" give ["a/", null, "b/"].
        JS::RootedValue path(cx, jsb::std_string_to_jsval(cx, paths[i]));
        if (!JS_SetElement(cx, array, static_cast<uint32_t>(i), path)) return false;
    }
    args.rval().setObject(*array);
    return true;
}

bool fileUtils_addSearchPath(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    std::string path;
    if (args.length() < 1 || !toText(cx, args[0], path)) {
        // A missing argument leaves no exception, so one is raised here; a failed conversion has
        // already left its own, which must not be overwritten.
        if (!JS_IsExceptionPending(cx)) JS_ReportErrorASCII(cx, "addSearchPath: expecting a path");
        return false;
    }
    cocos2d::FileUtils::getInstance()->addSearchPath(path, args.length() > 1 && JS::ToBoolean(args[1]));
    args.rval().setUndefined();
    return true;
}

bool fileUtils_setSearchPaths(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    bool isArray = false;
    // A value that is not an array fails without an exception, while the check itself can also
    // throw; only the first case needs the message below.
    if (args.length() < 1 || !JS::IsArrayObject(cx, args[0], &isArray) || !isArray) {
        if (!JS_IsExceptionPending(cx)) JS_ReportErrorASCII(cx, "setSearchPaths: expecting an array of paths");
        return false;
    }
    JS::RootedObject array(cx, &args[0].toObject());
    uint32_t length = 0;
    if (!JS::GetArrayLength(cx, array, &length)) return false;
    // The new list is collected in full first, so an element that cannot be converted leaves the
    // current search paths unchanged.
    std::vector<std::string> paths;
    for (uint32_t i = 0; i < length; ++i) {
        JS::RootedValue element(cx);
        std::string path;
        // Elements need not be strings: a hole in the array reads as undefined and becomes the
        // path "undefined", and 3 becomes "3".
        if (!JS_GetElement(cx, array, i, &element) || !toText(cx, element, path)) return false;
        paths.push_back(path);
    }
    cocos2d::FileUtils::getInstance()->setSearchPaths(paths);
    args.rval().setUndefined();
    return true;
}

}  // namespace

// Builds the "cc" objects for a new global. The hook returns void, so failures are cleared rather
// than left pending to surface in some later, unrelated engine call.
void register_engine_core(JSContext* cx, JS::HandleObject global) {
    // The number in each JS_FN entry is only the function's script-visible length; the engine does
    // not enforce it, hence the argument checks in the functions themselves.
    static const JSFunctionSpec ccFunctions[] = {JS_FN("log", cc_log, 1, JSPROP_ENUMERATE), JS_FS_END};
    static const JSFunctionSpec directorFunctions[] = {
        JS_FN("end", director_end, 0, JSPROP_ENUMERATE),
        JS_FN("getWinSize", director_getWinSize, 0, JSPROP_ENUMERATE),
        JS_FN("getScheduler", director_getScheduler, 0, JSPROP_ENUMERATE), JS_FS_END};
    static const JSFunctionSpec schedulerFunctions[] = {
        JS_FN("scheduleUpdate", scheduler_scheduleUpdate, 3, JSPROP_ENUMERATE),
        JS_FN("unscheduleUpdate", scheduler_unscheduleUpdate, 1, JSPROP_ENUMERATE), JS_FS_END};
    static const JSFunctionSpec eventFunctions[] = {
        JS_FN("addCustomListener", eventManager_addCustomListener, 2, JSPROP_ENUMERATE),
        JS_FN("removeListener", eventManager_removeListener, 1, JSPROP_ENUMERATE), JS_FS_END};

    ensureTeardownListener(cx);
    JS::RootedObject cc(cx);
    if (!jsb::getOrCreateNamespace(cx, global, "cc", &cc) || !JS_DefineFunctions(cx, cc, ccFunctions)) {
        JS_ClearPendingException(cx);
        return;
    }
    JS::RootedObject director(cx, JS_NewPlainObject(cx));
    JS::RootedObject scheduler(cx, JS_NewPlainObject(cx));
    JS::RootedObject events(cx, JS_NewPlainObject(cx));
    // The order matters: director is attached to cc only after it has its functions and
    // __scheduler, so a failure on the way never exposes a half-filled director. __scheduler is
    // read-only, permanent and not enumerable, so scripts cannot replace what getScheduler
    // returns.
    if (!director || !scheduler || !events || !JS_DefineFunctions(cx, director, directorFunctions) ||
        !JS_DefineFunctions(cx, scheduler, schedulerFunctions) || !JS_DefineFunctions(cx, events, eventFunctions) ||
        !JS_DefineProperty(cx, director, "__scheduler", scheduler, JSPROP_READONLY | JSPROP_PERMANENT) ||
        !JS_DefineProperty(cx, cc, "director", director, JSPROP_ENUMERATE | JSPROP_PERMANENT) ||
        !JS_DefineProperty(cx, cc, "eventManager", events, JSPROP_ENUMERATE | JSPROP_PERMANENT)) {
        JS_ClearPendingException(cx);
    }
}

void register_engine_core_manual(JSContext* cx, JS::HandleObject global) {
    static const JSFunctionSpec fileFunctions[] = {
        JS_FN("getWritablePath", fileUtils_getWritablePath, 0, JSPROP_ENUMERATE),
        JS_FN("getSearchPaths", fileUtils_getSearchPaths, 0, JSPROP_ENUMERATE),
        JS_FN("addSearchPath", fileUtils_addSearchPath, 2, JSPROP_ENUMERATE),
        JS_FN("setSearchPaths", fileUtils_setSearchPaths, 1, JSPROP_ENUMERATE), JS_FS_END};
    JS::RootedObject jsb(cx);
    JS::RootedObject files(cx, JS_NewPlainObject(cx));
    // The local variable jsb does not get in the way of jsb:: here, since a name before :: is
    // looked up only among namespaces and types. An existing "jsb" object is reused, so properties
    // that other bindings put there survive.
    if (!jsb::getOrCreateNamespace(cx, global, "jsb", &jsb) || !files || !JS_DefineFunctions(cx, files, fileFunctions) ||
        !JS_DefineProperty(cx, jsb, "fileUtils", files, JSPROP_ENUMERATE | JSPROP_PERMANENT)) {
        JS_ClearPendingException(cx);
    }
}

// Modules of the engine that this layer does not have: they keep their places and define nothing.
void register_engine_local_storage(JSContext*, JS::HandleObject) {}
void register_engine_extension(JSContext*, JS::HandleObject) {}
void register_engine_extension_manual(JSContext*, JS::HandleObject) {}
void register_engine_opengl(JSContext*, JS::HandleObject) {}
void register_engine_ui(JSContext*, JS::HandleObject) {}
void register_engine_ui_manual(JSContext*, JS::HandleObject) {}
void register_engine_studio(JSContext*, JS::HandleObject) {}
void register_engine_studio_manual(JSContext*, JS::HandleObject) {}
void register_engine_spine(JSContext*, JS::HandleObject) {}
void register_engine_spine_manual(JSContext*, JS::HandleObject) {}
void register_engine_xmlhttprequest(JSContext*, JS::HandleObject) {}
void register_engine_websocket(JSContext*, JS::HandleObject) {}
void register_engine_socketio(JSContext*, JS::HandleObject) {}
void register_engine_downloader(JSContext*, JS::HandleObject) {}
void register_engine_audio(JSContext*, JS::HandleObject) {}
