// The script host's life: the hook list, creating the context, the one teardown, and the restart road.
#include "manual/ScriptingCore.h"

#include <js/Warnings.h>
#include <limits>
#include <jsapi.h>

#include "manual/ScriptContext.h"
#include "manual/ScriptEngineProcess.h"
#include "manual/ScriptGlobal.h"
#include "manual/ScriptingCoreInternal.h"
#include "platform/engine/Application.h"
#include "platform/engine/Director.h"
#include "platform/engine/FileUtils.h"
#include "platform/engine/Log.h"
#include "platform/engine/Ref.h"
#include "platform/jsb/ObjectLinks.h"
#include "platform/jsb/PendingException.h"
#include "platform/jsb/TypeRegistry.h"

namespace {

// Set by the first host constructed and cleared by that same host's destructor; a further instance
// leaves it alone.
ScriptingCore* gHost = nullptr;

void forwardWarning(JSContext* cx, JSErrorReport* report) {
    ScriptingCore* host = currentScriptHost();
    // A warning from a context other than the host's current one is dropped.
    if (host != nullptr && host->getGlobalContext() == cx && report != nullptr) {
        host->scriptErrorReporter(cx, report->message().c_str(), report);
    }
}

}  // namespace

ScriptingCore* currentScriptHost() { return gHost; }

ScriptingCore* getScriptHost() {
    if (gHost == nullptr) {
        new ScriptingCore;  // registers itself as the host
    }
    return gHost;
}

ScriptingCore::ScriptingCore()
    : _cache([](const std::string& name) {
          return cocos2d::FileUtils::getInstance()->fullPathForFilename(name);
      }) {
    if (gHost == nullptr) {
        gHost = this;
    }
    initRegistrationHooks();
}

ScriptingCore::~ScriptingCore() {
    // releaseContextObjects dereferences the context, so it must not run without one.
    if (_context) {
        releaseContextObjects();
    }
    if (gHost == this) {
        gHost = nullptr;
        jsb::setPendingExceptionReporter({});
    }
    // Last, because the engine may be shut down only after its contexts are destroyed.
    _ownEngine.reset();
}

void ScriptingCore::addRegistrationHook(RegistrationHook hook) { _hooks.push_back(hook); }

// Replaces the whole list, so hooks added earlier are dropped.
void ScriptingCore::initRegistrationHooks() { _hooks.assign(1, registerScriptGlobals); }

void ScriptingCore::startScriptHost() {
    _startTime = std::chrono::steady_clock::now();
    createScriptContext();
}

void ScriptingCore::createScriptContext() {
    // Unlike shutdownScriptContext, this keeps the hook list, so the hooks added so far run again
    // on the new context.
    if (_context) {
        releaseContextObjects();
    }
    if (!ScriptEngineProcess::isActive()) {
        // A failed engine object is kept too, so a later call finds it not ready and gives up
        // without another attempt.
        if (!_ownEngine) {
            _ownEngine = std::make_unique<ScriptEngineProcess>();
        }
        if (!_ownEngine->isReady()) {
            cocos2d::logText("ScriptingCore: the script engine cannot be initialised; no scripts will run");
            return;
        }
    }
    _context = ScriptContext::create(forwardWarning);
    if (!_context) {
        cocos2d::logText("ScriptingCore: the script engine cannot make a context; no scripts will run");
        return;
    }
    JSContext* cx = _context->get();
    _global = ScriptGlobal::create(cx);
    if (!_global) {
        cocos2d::logText("ScriptingCore: the script engine cannot make a global object; no scripts will run");
        _context.reset();
        return;
    }
    // Teardown raises the number as well: the first context runs as 1, its release makes it 2, and
    // the next context runs as 3.
    ++_contextGeneration;
    // Captures nothing and looks the host up at each call, so it holds no pointer to a host that
    // may be gone.
    jsb::setPendingExceptionReporter([](JSContext* failing) {
        if (ScriptingCore* host = currentScriptHost()) {
            host->reportPendingException(failing);
        }
    });

    // Promise jobs queued by any script callback of a frame run once that frame's updates are done.
    cocos2d::Director::getInstance()->getScheduler()->scheduleUpdate(
        this, std::numeric_limits<int>::max(), false, [this](float) {
            if (_context) runPendingScriptJobs(_context->get());
        });

    (void)loadAndRunScript("script/jsb_prepare.js");
    runHooks();
    // Set last: while the prepare script or a hook runs, shutdownScriptContext returns at once and
    // cannot destroy the context under them.
    _contextCreated = true;
}

void ScriptingCore::runHooks() {
    JSContext* cx = _context->get();
    // A copy, so a hook may add hooks without invalidating the loop; those first run on the next
    // context.
    const std::vector<RegistrationHook> hooks = _hooks;
    for (RegistrationHook hook : hooks) {
        JSAutoRealm realm(cx, _global->get());
        hook(cx, _global->handle());
        // Reported after each hook, so that one hook's exception is not still pending when the
        // next one starts.
        reportPendingException(cx);
    }
}

void ScriptingCore::shutdownScriptContext() {
    if (!_contextCreated) {
        return;
    }
    releaseContextObjects();
    _hooks.clear();
}

void ScriptingCore::releaseContextObjects() {
    // The one teardown order: nothing may root into the context once it is destroyed.
    JSContext* cx = _context->get();
    // The scheduled update captures this host, so it is removed before anything else goes.
    cocos2d::Director::getInstance()->getScheduler()->unscheduleUpdate(this);
    if (_global) {
        JSAutoRealm realm(cx, _global->get());
        // Starts the link removal with no exception left over from earlier script code.
        JS_ClearPendingException(cx);
        jsb::dropAllLinks(cx);
    }
    // Objects waiting in the pool are released after their links are dropped but while the context
    // still exists.
    cocos2d::AutoreleasePool::getCurrent()->clear();
    _log.release();
    _cache.clear();
    jsb::releaseClassPrototypes();
    // Must precede the context, because the global's destructor uses it to leave the realm and
    // drop its root.
    _global.reset();
    _context.reset();
    // Follows the context, whose destruction finalises the remaining objects and still reads their
    // classes.
    jsb::freeClassRecords();
    _contextCreated = false;
    ++_contextGeneration;
}

JSContext* ScriptingCore::getGlobalContext() const { return _context ? _context->get() : nullptr; }

JSObject* ScriptingCore::getGlobalObject() const { return _global ? _global->get() : nullptr; }

void ScriptingCore::requestRestart() { cocos2d::Director::getInstance()->restart(); }

void ScriptingCore::restartScriptHost() {
    // Also empties the hook list, but only when a context was fully created. The reset that
    // follows covers both cases and puts registerScriptGlobals first, ahead of the hooks that the
    // launch handler appends.
    shutdownScriptContext();
    initRegistrationHooks();
    if (cocos2d::Application* application = cocos2d::Application::getInstance()) {
        (void)application->onLaunchFinished();
    }
}
