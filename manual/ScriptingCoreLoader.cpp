// Finding, compiling and running scripts: the compiled-script cache, the two compiled forms and the source.
#include <js/CompilationAndEvaluation.h>
#include <jsapi.h>

#include "manual/ScrambledScript.h"
#include "manual/ScriptContext.h"
#include "manual/ScriptGlobal.h"
#include "manual/ScriptingCore.h"
#include "manual/StencilCodec.h"
#include "platform/engine/FileUtils.h"
#include "platform/engine/Log.h"

namespace {

// The script in a ".jsc" file, or null when there is none or the engine rejects it.
JSScript* readCompiledForm(JSContext* cx, const std::string& name) {
    cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    if (!files->isFileExist(name)) {
        return nullptr;
    }
    const cocos2d::Data data = files->getDataFromFile(name);
    return data.isNull() ? nullptr : decodeCompiledScriptFile(cx, data.getBytes(), data.getSize());
}

// The scrambled form: false when there is no such file or it does not unpack (the ".jsc" result stands);
// true when it unpacked, with script set to what the engine made of it (null when it rejected it).
bool readScrambledForm(JSContext* cx, const std::string& name, JS::MutableHandleScript script) {
    cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    if (!files->isFileExist(name)) {
        return false;
    }
    cocos2d::Data data = files->getDataFromFile(name);
    ByteBuffer unpacked;
    if (data.isNull() || !decodeScrambledBytecode(data.getBytes(), data.getSize(), unpacked)) {
        return false;
    }
    script.set(decodeCompiledScriptFile(cx, unpacked.data(), unpacked.size()));
    return true;
}

// Compiles the source file; a missing file is an error of the script engine, as a failed open was.
JSScript* compileSourceFile(JSContext* cx, const std::string& fullPath) {
    cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    if (!files->isFileExist(fullPath)) {
        JS_ReportErrorUTF8(cx, "can't open %s: No such file or directory", fullPath.c_str());
        return nullptr;
    }
    const cocos2d::Data data = files->getDataFromFile(fullPath);  // an empty file is an empty script
    return compileSourceScript(cx, fullPath.c_str(), reinterpret_cast<const char*>(data.getBytes()),
                               data.getSize());
}

}  // namespace

CompiledScript* ScriptingCore::compileScript(const std::string& path, JS::HandleObject global,
                                             JSContext* cx) {
    if (path.empty()) {
        return nullptr;
    }
    if (CompiledScript* cached = _cache.find(path)) {
        return cached;
    }
    if (cx == nullptr) {
        cx = getGlobalContext();
    }
    if (cx == nullptr || !global) {
        return nullptr;
    }
    JSAutoRealm realm(cx, global);
    JS::RootedScript script(cx, readCompiledForm(cx, compiledScriptName(path)));
    JS::RootedScript scrambled(cx);
    if (readScrambledForm(cx, scrambledScriptName(path), &scrambled)) {
        script = scrambled;  // replaces the ".jsc" result, even with nothing
    }
    if (script) {
        return _cache.storeCompiled(path, std::make_unique<CompiledScript>(cx, script));
    }

    reportPendingException(cx);  // a failed decode may have left one
    const std::string fullPath = cocos2d::FileUtils::getInstance()->fullPathForFilename(path);
    script = compileSourceFile(cx, fullPath);
    if (script) {
        return _cache.storeSource(fullPath, std::make_unique<CompiledScript>(cx, script));
    }
    reportPendingException(cx);
    _log.format("ScriptingCore:: compileScript fail:%s", path.c_str());
    return nullptr;
}

bool ScriptingCore::requireScript(const std::string& path, JS::MutableHandleValue result) {
    JSContext* cx = getGlobalContext();
    if (cx == nullptr) {
        return false;
    }
    return requireScript(path, _global->handle(), cx, result);
}

ScriptingCore::RunOutcome ScriptingCore::runScriptFile(const std::string& path, JS::HandleObject global,
                                                       JSContext* cx, JS::MutableHandleValue result) {
    if (cx == nullptr) {
        cx = getGlobalContext();
    }
    if (cx == nullptr || !global) {
        return RunOutcome::NotLoaded;
    }
    CompiledScript* holder = compileScript(path, global, cx);
    if (holder == nullptr) {
        return RunOutcome::NotLoaded;
    }
    JSAutoRealm realm(cx, global);
    // Rooted here: the running script may clean the cache and so destroy its holder.
    JS::RootedScript script(cx, holder->get());
    return JS_ExecuteScript(cx, script, result) ? RunOutcome::Ran : RunOutcome::Failed;
}

bool ScriptingCore::requireScript(const std::string& path, JS::HandleObject global, JSContext* cx,
                                  JS::MutableHandleValue result) {
    switch (runScriptFile(path, global, cx, result)) {
        case RunOutcome::NotLoaded:
            cocos2d::log("(requireScript fail path=%s)", path.c_str());
            return false;
        case RunOutcome::Failed:
            cocos2d::logText("(evaluatedOK == JS_FALSE)");
            reportFailedRun(global, cx);
            return false;
        case RunOutcome::Ran:
            break;
    }
    return true;
}

bool ScriptingCore::loadAndRunScript(const std::string& path) {
    JSContext* cx = getGlobalContext();
    if (cx == nullptr) {
        return false;
    }
    const bool ran = loadAndRunScript(path, _global->handle(), cx);
    JSAutoRealm realm(cx, _global->get());
    runPendingScriptJobs(cx);
    return ran;
}

bool ScriptingCore::loadAndRunScript(const std::string& path, JS::HandleObject global, JSContext* cx) {
    JSContext* scriptContext = cx != nullptr ? cx : getGlobalContext();
    if (scriptContext == nullptr) {
        return false;
    }
    JS::RootedValue ignored(scriptContext);
    switch (runScriptFile(path, global, scriptContext, &ignored)) {
        case RunOutcome::NotLoaded:
            return false;  // the loader has logged its own line
        case RunOutcome::Failed:
            cocos2d::log("Evaluating %s failed (evaluatedOK == JS_FALSE)", path.c_str());
            reportFailedRun(global, scriptContext);
            return false;
        case RunOutcome::Ran:
            break;
    }
    return true;
}

void ScriptingCore::reportFailedRun(JS::HandleObject global, JSContext* cx) {
    if (cx == nullptr) {
        cx = getGlobalContext();
    }
    JSAutoRealm realm(cx, global);
    reportPendingException(cx);
}
