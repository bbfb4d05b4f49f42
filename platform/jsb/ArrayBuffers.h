// Bytes in and out of scripts: a fresh ArrayBuffer holding a copy of native bytes, and the bytes of an
// ArrayBufferView (a typed array or DataView) that a script passed.
//
// The view's data pointer lives in the garbage-collected heap: use it, or copy it out, before anything
// that can collect or run script.
#pragma once

#include <js/TypeDecls.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/jsb/MustCheck.h"

namespace jsb {

// A new ArrayBuffer with a copy of `length` bytes (data may be null when length is 0).
// Null with an exception pending on failure.
JSB_MUST_CHECK JSObject* newArrayBufferCopy(JSContext* cx, const void* data, size_t length);

// The data and byte length of the view in `value`. A value that is not an object fails with
// "Error converting value to object", an object that is not a view with "Not an ArrayBufferView object";
// both are logged through the engine's log and raised unless an exception is pending.
JSB_MUST_CHECK bool getArrayBufferViewData(JSContext* cx, JS::HandleValue value, uint8_t** data,
                                           size_t* length);

// As getArrayBufferViewData, copying the bytes out.
JSB_MUST_CHECK bool copyArrayBufferViewBytes(JSContext* cx, JS::HandleValue value, std::vector<uint8_t>* out);

}  // namespace jsb
