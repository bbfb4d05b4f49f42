// The script host: owns the script context and its global object, runs the registration hooks that define
// the script modules, loads scripts through the compiled-script cache (".jsc", ".qmx", source), forwards
// every script error and warning to the scripts' "__load_script_failed_callback" through the scheduler's
// main-thread queue, and rebuilds the context when a script asks for a restart.
//
// One host per process (getScriptHost). Teardown (shutdownScriptContext) releases every root of the
// context, in one fixed order, before the context is destroyed. Once the context is gone (after "close", or
// when the engine could not start) every entry finds no context and does nothing.
#pragma once

#include <js/RootingAPI.h>
#include <js/TypeDecls.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "manual/CompiledScript.h"
#include "manual/HostLogBuffer.h"
#include "manual/ScriptCache.h"
#include "platform/engine/ScriptEngineManager.h"

class JSErrorReport;
class ScriptContext;
class ScriptEngineProcess;
class ScriptGlobal;

// Defines one module's script objects on the global of a new context.
using RegistrationHook = void (*)(JSContext* cx, JS::HandleObject global);

class ScriptingCore : public cocos2d::ScriptEngineProtocol {
  public:
    ScriptingCore();
    // Tears the context down; shuts the engine down if this host initialised it.
    ~ScriptingCore() override;
    ScriptingCore(const ScriptingCore&) = delete;
    ScriptingCore& operator=(const ScriptingCore&) = delete;

    // Appends a hook (duplicates allowed); every later context runs it after the ones before it.
    void addRegistrationHook(RegistrationHook hook);
    // Back to the host's own registerScriptGlobals alone.
    void initRegistrationHooks();

    // Records the start time and creates the context: global object, "script/jsb_prepare.js", then every
    // hook in list order. When the engine cannot start, no context exists (logged).
    void startScriptHost();
    void createScriptContext();
    // Releases every link, root, cached script and the log buffer, empties the hook list, destroys the
    // context. Does nothing unless a context was fully created. Never call it from inside a native.
    void shutdownScriptContext();

    JSContext* getGlobalContext() const;
    JSObject* getGlobalObject() const;

    // Loads (through the cache) and runs a script on the host's global; false when it cannot be loaded or
    // its run fails (logged, and the error forwarded to the scripts).
    [[nodiscard]] bool loadAndRunScript(const std::string& path);
    [[nodiscard]] bool loadAndRunScript(const std::string& path, JS::HandleObject global,
                                        JSContext* cx = nullptr);
    // As loadAndRunScript, with the script's completion value. A script runs again on every call; only its
    // compilation is cached.
    [[nodiscard]] bool requireScript(const std::string& path, JS::MutableHandleValue result);
    [[nodiscard]] bool requireScript(const std::string& path, JS::HandleObject global, JSContext* cx,
                                     JS::MutableHandleValue result);

    // The compiled script for path: from the cache, else ".jsc", then ".qmx" (whose result replaces the
    // ".jsc" one), else the source. Null when none yields a script. The cache keeps the holder; it stays
    // valid until the script is cleaned, so copy the script into a root before running it.
    CompiledScript* compileScript(const std::string& path, JS::HandleObject global, JSContext* cx = nullptr);
    CompiledScript* findCachedScript(const std::string& path) const { return _cache.find(path); }
    void cleanScript(const std::string& name) { _cache.clean(name); }
    void cleanByModule(const std::string& module) { _cache.cleanByModule(module); }
    void cleanAllScript() { _cache.clear(); }
    const ScriptCache<CompiledScript>& scriptCache() const { return _cache; }

    // Formats one report as "file:line:message\n" into the log buffer and queues one notice with that text.
    void scriptErrorReporter(JSContext* cx, const char* message, const JSErrorReport* report);
    // Steals the pending exception and forwards it through scriptErrorReporter; clears it when it cannot
    // be read. Afterwards nothing is pending.
    void reportPendingException(JSContext* cx);

    // The host's log-line buffer (printed nowhere).
    HostLogBuffer& logBuffer() { return _log; }

    // "__restartVM": asks the director to restart at the next frame; returns at once.
    void requestRestart();
    // The director's restart event: shutdownScriptContext, initRegistrationHooks, then the application's
    // launch handler, which appends the hooks again and starts a new context.
    void restartScriptHost();
    void onRestartEvent() override { restartScriptHost(); }

  private:
    enum class RunOutcome { NotLoaded, Failed, Ran };
    // Compiles (or finds) and runs path; on Failed the exception is still pending.
    RunOutcome runScriptFile(const std::string& path, JS::HandleObject global, JSContext* cx,
                             JS::MutableHandleValue result);
    void reportFailedRun(JS::HandleObject global, JSContext* cx);
    void runHooks();
    void releaseContextObjects();

    // Declared so that destruction runs roots before the context and the context before the engine;
    // the destructor still tears down explicitly, in the documented order.
    std::unique_ptr<ScriptEngineProcess> _ownEngine;
    std::unique_ptr<ScriptContext> _context;
    std::unique_ptr<ScriptGlobal> _global;
    ScriptCache<CompiledScript> _cache;
    HostLogBuffer _log;
    std::vector<RegistrationHook> _hooks;
    bool _contextCreated = false;
    // Changes with every context; a queued notice of an older context is dropped.
    uint64_t _contextGeneration = 0;
    std::chrono::steady_clock::time_point _startTime;
};

// The one host, created on first use.
ScriptingCore* getScriptHost();

// The host's first registration hook: "cc", "__jsc__" and the host's global functions.
void registerScriptGlobals(JSContext* cx, JS::HandleObject global);
