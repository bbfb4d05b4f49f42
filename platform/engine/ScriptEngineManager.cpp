// Holds the one script engine that receives the director's script events, and owns it.
#include "platform/engine/ScriptEngineManager.h"

namespace cocos2d {
namespace {
ScriptEngineManager* instance = nullptr;
}

ScriptEngineManager* ScriptEngineManager::getInstance() {
    if (instance == nullptr) instance = new ScriptEngineManager;
    return instance;
}

void ScriptEngineManager::destroyInstance() {
    delete instance;
    instance = nullptr;
}

ScriptEngineManager::~ScriptEngineManager() { removeScriptEngine(); }

void ScriptEngineManager::setScriptEngine(ScriptEngineProtocol* engine) {
    // The launch handler sets the same engine again after every restart, from inside that engine's own
    // restart event: deleting it here would pull the running engine away under its feet.
    if (engine == _engine) return;
    removeScriptEngine();
    _engine = engine;
}

void ScriptEngineManager::removeScriptEngine() {
    ScriptEngineProtocol* engine = _engine;
    _engine = nullptr;
    delete engine;
}

}  // namespace cocos2d
