// The error texts that every class binding of the system uses, from one place so that all classes say
// them the same way. `function` is the binding function's name, e.g. "js_pc_PcDevice_create".
//
// Each helper returns false so that a native can end with `return reportInvalidNativeObject(...)`.
// Messages are never used as format strings: they may hold script or file text.
#pragma once

#include <js/TypeDecls.h>

#include <string>

namespace jsb {

// Logs "jsb: ERROR: File %s: Line: %d, Function: %s" and then the message through the engine's log, and
// raises the message as a script error unless an exception is pending already.
void reportBindingError(JSContext* cx, const char* file, int line, const char* function,
                        const std::string& message);

// "<function> : Invalid Native Object", logged and raised as above.
bool reportInvalidNativeObject(JSContext* cx, const char* file, int line, const char* function);

// "<function> : Error processing arguments", logged and raised as above.
bool reportArgumentError(JSContext* cx, const char* file, int line, const char* function);

// "<function> : wrong number of arguments: <given>, was expecting <expected>", raised only.
bool reportWrongArgumentCount(JSContext* cx, const char* function, unsigned given, unsigned expected);

// "<function> : wrong number of arguments" (static methods), raised only.
bool reportWrongArgumentCount(JSContext* cx, const char* function);

}  // namespace jsb

// The source position of the check goes into the "jsb: ERROR" line.
#define JSB_REPORT_INVALID_NATIVE_OBJECT(cx, function) \
    ::jsb::reportInvalidNativeObject((cx), __FILE__, __LINE__, (function))
#define JSB_REPORT_ARGUMENT_ERROR(cx, function) \
    ::jsb::reportArgumentError((cx), __FILE__, __LINE__, (function))
