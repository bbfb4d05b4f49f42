// Value conversions (see Conversions.h). Reading a string's UTF-8 goes through its linear form, so text
// with embedded NUL characters keeps its full length.
#include "platform/jsb/Conversions.h"

#include <js/CharacterEncoding.h>
#include <js/Conversions.h>
#include <js/PropertyAndElement.h>
#include <js/String.h>
#include <jsapi.h>

#include <cmath>

namespace jsb {

namespace {

// Converts between script values and native strings and numbers. The integer readers share
// integerOf, which gets a double from jsval_to_number and applies the caller's narrowing rule, so
// they refuse NaN and write out only on success. The functions that return a JS::Value clear the
// exception and answer null on failure, while those that fill an out handle leave it pending.
// Returned values are not rooted, so the caller must root them before anything that can collect.
bool stringToUtf8(JSContext* cx, JSString* string, std::string* out) {
    JSLinearString* linear = JS_EnsureLinearString(cx, string);
    if (!linear) {
        return false;
    }
    std::string text(JS::GetDeflatedUTF8StringLength(linear), '\0');
    size_t written = JS::DeflateStringToUTF8Buffer(linear, mozilla::Span<char>(text.data(), text.size()));
    text.resize(written);
    *out = std::move(text);
    return true;
}

bool decimalText(JSContext* cx, const std::string& digits, JS::MutableHandleValue out) {
    JSString* string = JS_NewStringCopyN(cx, digits.data(), digits.size());
    if (!string) {
        return false;
    }
    out.setString(string);
    return true;
}

// A number that is not NaN, then the integer form that `convert` makes of it.
template <class T, class Convert>
bool integerOf(JSContext* cx, JS::HandleValue value, T* out, Convert convert) {
    double number = 0;
    if (!jsval_to_number(cx, value, &number)) {
        return false;
    }
    *out = convert(number);
    return true;
}

}  // namespace

bool jsval_to_std_string(JSContext* cx, JS::HandleValue value, std::string* out) {
    if (value.isNullOrUndefined()) {
        out->clear();
        return true;
    }
    // Objects, symbols and BigInts are refused without raising anything, so false does not imply a
    // pending exception. For the values let through, ToString runs no script: 12.5 gives "12.5"
    // and true gives "true".
    if (!value.isString() && !value.isNumber() && !value.isBoolean()) {
        return false;
    }
    JS::RootedString string(cx, JS::ToString(cx, value));
    return string && stringToUtf8(cx, string, out);
}

JS::Value std_string_to_jsval(JSContext* cx, std::string_view text) {
    JSString* string = JS_NewStringCopyUTF8N(cx, JS::UTF8Chars(text.data(), text.size()));
    if (!string) {
        // Malformed UTF-8 raises a TypeError; the program wants null instead.
        JS_ClearPendingException(cx);
        return JS::NullValue();
    }
    return JS::StringValue(string);
}

JS::Value std_string_to_jsval_lossy(JSContext* cx, std::string_view text) {
    JS::Value strict = std_string_to_jsval(cx, text);
    // Null can only mean failure here, since empty text gives an empty string value.
    if (!strict.isNull()) {
        return strict;
    }
    // Malformed (or out of memory): the engine's lossy decoder replaces what it cannot read.
    size_t length = 0;
    JS::UniqueTwoByteChars chars(
        JS::LossyUTF8CharsToNewTwoByteCharsZ(cx, JS::UTF8Chars(text.data(), text.size()), &length,
                                             js::MallocArena)
            .get());
    if (!chars) {
        JS_ClearPendingException(cx);
        return JS::NullValue();
    }
    // The string takes over chars; length is passed because the text may hold NULs.
    JSString* string = JS_NewUCString(cx, std::move(chars), length);
    if (!string) {
        JS_ClearPendingException(cx);
        return JS::NullValue();
    }
    return JS::StringValue(string);
}

// Null and "" read as 0; undefined and "abc" become NaN and so give false with nothing raised. An
// object's valueOf may run script and throw, which leaves its exception pending. Infinity passes.
bool jsval_to_number(JSContext* cx, JS::HandleValue value, double* out) {
    double number = 0;
    if (!JS::ToNumber(cx, value, &number) || std::isnan(number)) {
        return false;
    }
    *out = number;
    return true;
}

// Drops the fraction and wraps modulo 2^32: 4294967297 gives 1, 3000000000 gives -1294967296, and
// infinity gives 0.
bool jsval_to_int32(JSContext* cx, JS::HandleValue value, int32_t* out) {
    return integerOf(cx, value, out, [](double number) { return JS::ToInt32(number); });
}

bool jsval_to_int32_out_of_range_min(JSContext* cx, JS::HandleValue value, int32_t* out) {
    return integerOf(cx, value, out, [](double number) {
        const double truncated = std::trunc(number);
        // The range is tested before the cast, which is undefined for a double that does not fit.
        // 2147483647.9 truncates to 2147483647 and passes; 2147483648 and infinity give INT32_MIN,
        // which a caller cannot tell from a real -2147483648.
        return truncated >= -2147483648.0 && truncated <= 2147483647.0 ? static_cast<int32_t>(truncated)
                                                                       : INT32_MIN;
    });
}

bool jsval_to_uint32(JSContext* cx, JS::HandleValue value, uint32_t* out) {
    return integerOf(cx, value, out, [](double number) { return JS::ToUint32(number); });
}

// For example, 65537 gives 1 and -1 gives 65535.
bool jsval_to_uint16(JSContext* cx, JS::HandleValue value, uint16_t* out) {
    // The low 16 bits of the int32 form, with no range check.
    return integerOf(cx, value, out,
                     [](double number) { return static_cast<uint16_t>(JS::ToInt32(number)); });
}

// The value passes through a double, so integers beyond 2^53 can be rounded: the string
// "9007199254740993" gives 9007199254740992.
bool jsval_to_int64(JSContext* cx, JS::HandleValue value, int64_t* out) {
    return integerOf(cx, value, out, [](double number) { return JS::ToInt64(number); });
}

JS::Value stringMapToJsObject(JSContext* cx, const std::map<std::string, std::string>& map) {
    JS::RootedObject object(cx, JS_NewPlainObject(cx));
    if (!object) {
        JS_ClearPendingException(cx);
        return JS::NullValue();
    }
    for (const auto& [key, value] : map) {
        // Keys are taken byte for byte (Latin-1), values as UTF-8.
        JS::RootedString name(cx, JS_NewStringCopyN(cx, key.data(), key.size()));
        JS::RootedId id(cx);
        if (!name || !JS_StringToId(cx, name, &id)) {
            JS_ClearPendingException(cx);
            return JS::NullValue();
        }
        JS::RootedValue text(cx, utf8ToJsValueOrNull(cx, value));
        // Script can overwrite these properties, as JSPROP_READONLY is not set, but cannot delete
        // them.
        if (!JS_DefinePropertyById(cx, object, id, text, JSPROP_ENUMERATE | JSPROP_PERMANENT)) {
            JS_ClearPendingException(cx);
            return JS::NullValue();
        }
    }
    return JS::ObjectValue(*object);
}

// Gives a decimal string because a double cannot hold every 64-bit integer exactly; in script, "5"
// + 1 is then "51", not 6.
bool int64_to_jsval(JSContext* cx, int64_t number, JS::MutableHandleValue out) {
    return decimalText(cx, std::to_string(number), out);
}

bool uint64_to_jsval(JSContext* cx, uint64_t number, JS::MutableHandleValue out) {
    return decimalText(cx, std::to_string(number), out);
}

}  // namespace jsb
