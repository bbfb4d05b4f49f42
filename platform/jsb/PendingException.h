// Reporting of a script exception that reached a boundary owned by native code (a stored callback that
// failed, a script the host ran). SpiderMonkey 102 has no error reporter, so the pending exception is
// stolen and turned into a report here; the script host installs its own reporter to forward it.
#pragma once

#include <js/TypeDecls.h>

#include <functional>

namespace jsb {

// Replaces the reporter (an empty function restores the default). The reporter is called with an
// exception pending and must leave none pending.
void setPendingExceptionReporter(std::function<void(JSContext*)> reporter);

// Hands the pending exception, if any, to the installed reporter. The default reporter steals it, builds
// the report with JS::ErrorReportBuilder and logs "file:line: message" through the engine's log.
// Afterwards no exception is pending. Must be called inside a realm.
void reportPendingException(JSContext* cx);

// The default reporter's work, for reporters that only want to add to it.
void logAndClearPendingException(JSContext* cx);

}  // namespace jsb
