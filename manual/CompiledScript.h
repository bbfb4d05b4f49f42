// The holder of one compiled script: keeps it alive as a root of the current context until the holder
// (owned by the script cache) is destroyed. Copy the script into a JS::Rooted before running it: running
// code may empty the cache and so destroy the holder.
#pragma once

#include <js/RootingAPI.h>
#include <js/TypeDecls.h>

class CompiledScript {
  public:
    CompiledScript(JSContext* cx, JSScript* script) : _script(cx, script) {}
    JSScript* get() const { return _script; }

  private:
    JS::PersistentRooted<JSScript*> _script;
};
