// The script engine the director sends its script events to. The manager owns the engine it is given
// and deletes it on removeScriptEngine() and destroyInstance().
#pragma once

namespace cocos2d {

class ScriptEngineProtocol {
public:
    virtual ~ScriptEngineProtocol() = default;
    // The director's restart event, from inside the main loop: tear the runtime down and launch again.
    virtual void onRestartEvent() = 0;
};

class ScriptEngineManager {
public:
    static ScriptEngineManager* getInstance();
    static void destroyInstance();

    void setScriptEngine(ScriptEngineProtocol* engine);
    ScriptEngineProtocol* getScriptEngine() const { return _engine; }
    void removeScriptEngine();

private:
    ScriptEngineManager() = default;
    ~ScriptEngineManager();
    ScriptEngineProtocol* _engine = nullptr;
};

}  // namespace cocos2d
