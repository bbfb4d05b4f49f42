// Value conversions shared by the class bindings. Strings cross as UTF-8; null and undefined become the
// empty string; the integer conversions reject NaN (JS::ToInt32 would make it 0); 64-bit counters reach
// scripts as decimal strings, since a double loses integers above 2^53.
//
// Convention of the jsval_to_* functions: false means the value was rejected. An exception is pending
// only when the script engine's own conversion threw (a valueOf that throws, out of memory); a plain
// rejection (NaN, an object where text is wanted) leaves none, so that the binding's
// " : Error processing arguments" (JSB_REPORT_ARGUMENT_ERROR) is what the script sees.
#pragma once

#include <js/TypeDecls.h>
#include <js/Value.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "platform/jsb/MustCheck.h"

namespace jsb {

// Strings (lone surrogates become U+FFFD), numbers and booleans as their script text; null and undefined
// as "". Objects, symbols and BigInts are rejected.
JSB_MUST_CHECK bool jsval_to_std_string(JSContext* cx, JS::HandleValue value, std::string* out);

// UTF-8 text as a script string. Text that is not valid UTF-8 (or that cannot be allocated) gives null,
// with the engine's exception cleared. Root the result before the next call that can collect.
JS::Value std_string_to_jsval(JSContext* cx, std::string_view text);
// UTF-8 text as a script string in every case but out of memory: each byte of a malformed sequence
// becomes U+FFFD instead of the whole text becoming null. For texts that are handed on whatever bytes
// they hold (event texts that carry paths). Null only when the string cannot be allocated, with no
// exception left pending.
JS::Value std_string_to_jsval_lossy(JSContext* cx, std::string_view text);
// The same conversion under the name the program's own bindings use.
inline JS::Value utf8ToJsValueOrNull(JSContext* cx, std::string_view text) {
    return std_string_to_jsval(cx, text);
}

// A non-number goes through the engine's number conversion first; NaN is rejected. The integer forms
// truncate toward zero and wrap as the script engine's ToInt32 / ToUint32 / ToInt64 do.
JSB_MUST_CHECK bool jsval_to_number(JSContext* cx, JS::HandleValue value, double* out);
JSB_MUST_CHECK bool jsval_to_int32(JSContext* cx, JS::HandleValue value, int32_t* out);
JSB_MUST_CHECK bool jsval_to_uint32(JSContext* cx, JS::HandleValue value, uint32_t* out);
// Truncation toward zero as the original platform's C conversion does it: a value outside the signed
// 32-bit range (either side) gives -2^31 instead of wrapping.
JSB_MUST_CHECK bool jsval_to_int32_out_of_range_min(JSContext* cx, JS::HandleValue value, int32_t* out);
// The low 16 bits of the int32 form, without a range check (port numbers).
JSB_MUST_CHECK bool jsval_to_uint16(JSContext* cx, JS::HandleValue value, uint16_t* out);
JSB_MUST_CHECK bool jsval_to_int64(JSContext* cx, JS::HandleValue value, int64_t* out);

// A new object with one enumerable, permanent property per key (named by the key's bytes, one character
// each) holding the value as UTF-8 text, or null where the value is not valid UTF-8. Null on failure, with
// no exception left pending.
JS::Value stringMapToJsObject(JSContext* cx, const std::map<std::string, std::string>& map);

// 64-bit counters as decimal strings. False with an exception pending (out of memory).
JSB_MUST_CHECK bool int64_to_jsval(JSContext* cx, int64_t number, JS::MutableHandleValue out);
JSB_MUST_CHECK bool uint64_to_jsval(JSContext* cx, uint64_t number, JS::MutableHandleValue out);

}  // namespace jsb
