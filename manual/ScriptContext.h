// The script context (and its runtime) with the host's settings: a large heap limit (the engine's default
// of 32 MiB is a hard limit), the nursery size, per-zone collection, the native stack quota, the JIT tiers,
// an internal promise-job queue (without one the engine crashes on the first promise job) and the warning
// reporter. One context per thread: destroy the old one before making a new one.
#pragma once

#include <js/TypeDecls.h>
#include <js/Warnings.h>

#include <memory>

class ScriptContext {
  public:
    // Null when the engine cannot make a context (the engine must be initialised).
    static std::unique_ptr<ScriptContext> create(JS::WarningReporter warningReporter);
    // Destroys the context: every root, heap pointer and stencil of it must be gone by now.
    ~ScriptContext();
    ScriptContext(const ScriptContext&) = delete;
    ScriptContext& operator=(const ScriptContext&) = delete;

    JSContext* get() const { return _cx; }

  private:
    explicit ScriptContext(JSContext* cx) : _cx(cx) {}
    JSContext* _cx;
};

// Runs the promise jobs queued so far (after a top-level entry into script code).
void runPendingScriptJobs(JSContext* cx);
