// The host's global object: the standard classes and Reflect.parse, held as a root. While it lives the
// context stays inside its realm, as natives called from the frame loop expect; entry points still enter
// the realm with JSAutoRealm. Destroy it before the context.
#pragma once

#include <js/RootingAPI.h>
#include <js/TypeDecls.h>

#include <memory>

class ScriptGlobal {
  public:
    // Null, with the exception cleared, when the global cannot be made.
    static std::unique_ptr<ScriptGlobal> create(JSContext* cx);
    ~ScriptGlobal();
    ScriptGlobal(const ScriptGlobal&) = delete;
    ScriptGlobal& operator=(const ScriptGlobal&) = delete;

    JSObject* get() const { return _global; }
    JS::HandleObject handle() const { return _global; }

  private:
    ScriptGlobal(JSContext* cx, JSObject* global);
    JSContext* _cx;
    JS::PersistentRootedObject _global;
    JS::Realm* _previousRealm = nullptr;
};
