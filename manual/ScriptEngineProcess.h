// The script engine's process-wide state: JS_Init once per process and JS_ShutDown at the end, with the
// build id that the engine stamps into compiled scripts and checks when it reads them. Made in main, in a
// test environment or by the script host when nobody made one; never in a static initialiser. The engine
// cannot be initialised again once it has been shut down.
#pragma once

#include <string>

class ScriptEngineProcess {
  public:
    ScriptEngineProcess();
    ~ScriptEngineProcess();
    ScriptEngineProcess(const ScriptEngineProcess&) = delete;
    ScriptEngineProcess& operator=(const ScriptEngineProcess&) = delete;

    // False when the engine could not be initialised (or was already shut down).
    bool isReady() const { return _ready; }
    // True while some ScriptEngineProcess holds the engine initialised.
    static bool isActive();

    // The build id of compiled scripts: the engine's version and our compiled-script format version.
    static std::string buildId();

  private:
    bool _ready = false;
};
