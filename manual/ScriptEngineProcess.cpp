// Process-wide initialisation of the script engine.
#include "manual/ScriptEngineProcess.h"

#include <js/BuildId.h>
#include <js/Initialization.h>
#include <jsapi.h>

#include "manual/CompiledScriptFile.h"

namespace {

enum class EngineState { Uninitialised, Running, ShutDown };
EngineState gEngineState = EngineState::Uninitialised;

// Without a build id the engine's encoder and decoder crash; with one, a compiled script made by another
// engine version or format is refused instead of misread.
bool buildIdOp(JS::BuildIdCharVector* buildId) {
    const std::string id = ScriptEngineProcess::buildId();
    return buildId->append(id.data(), id.size());
}

}  // namespace

ScriptEngineProcess::ScriptEngineProcess() {
    if (gEngineState != EngineState::Uninitialised) {
        return;
    }
    JS::SetProcessBuildIdOp(buildIdOp);
    if (!JS_Init()) {
        gEngineState = EngineState::ShutDown;
        return;
    }
    gEngineState = EngineState::Running;
    _ready = true;
}

ScriptEngineProcess::~ScriptEngineProcess() {
    if (_ready) {
        JS_ShutDown();
        gEngineState = EngineState::ShutDown;
    }
}

bool ScriptEngineProcess::isActive() { return gEngineState == EngineState::Running; }

std::string ScriptEngineProcess::buildId() {
    return std::string("gamehost-jsc-") + std::to_string(kCompiledScriptFormatVersion) + "-" +
           JS_GetImplementationVersion();
}
