// ArrayBuffer helpers (see ArrayBuffers.h).
#include "platform/jsb/ArrayBuffers.h"

#include <js/ArrayBuffer.h>
#include <js/experimental/TypedData.h>
#include <jsapi.h>

#include <cstring>
#include <string>

#include "platform/engine/Log.h"

namespace jsb {

namespace {

// Moves bytes between native memory and script buffers by explicit length. Outgoing bytes are
// copied into a new ArrayBuffer; incoming ones are located by getArrayBufferViewData, on which
// copyArrayBufferViewBytes builds to give the caller memory of its own. Both readers refuse a bad
// value through fail, which logs the text but keeps an exception that is already pending.
bool fail(JSContext* cx, const char* message) {
    cocos2d::logText(message);
    if (!JS_IsExceptionPending(cx)) {
        JS_ReportErrorUTF8(cx, "%s", message);
    }
    return false;
}

}  // namespace

JSObject* newArrayBufferCopy(JSContext* cx, const void* data, size_t length) {
    if (length == 0) {
        return JS::NewArrayBuffer(cx, 0);
    }
    // The buffer takes ownership of memory from the engine's allocator.
    void* contents = JS_malloc(cx, length);
    if (!contents) {
        return nullptr;
    }
    std::memcpy(contents, data, length);
    JSObject* buffer = JS::NewArrayBufferWithContents(cx, length, contents);
    // On failure the buffer has not taken the memory over, so it is freed here; after success it
    // belongs to the buffer.
    if (!buffer) {
        JS_free(cx, contents);
    }
    return buffer;
}

bool getArrayBufferViewData(JSContext* cx, JS::HandleValue value, uint8_t** data, size_t* length) {
    if (!value.isObject()) {
        return fail(cx, "Error converting value to object");
    }
    JSObject* view = &value.toObject();
    if (!JS_IsArrayBufferViewObject(view)) {
        return fail(cx, "Not an ArrayBufferView object");
    }
    bool shared = false;
    js::GetArrayBufferViewLengthAndData(view, length, &shared, data);
    if (*length == 0) {
        // A detached buffer reports no data; callers may still read zero bytes from it.
        *data = nullptr;
    }
    return true;
}

bool copyArrayBufferViewBytes(JSContext* cx, JS::HandleValue value, std::vector<uint8_t>* out) {
    uint8_t* data = nullptr;
    size_t length = 0;
    if (!getArrayBufferViewData(cx, value, &data, &length)) {
        return false;
    }
    // With null data and length 0 the range is empty, so out is cleared and keeps no old bytes.
    out->assign(data, data + length);
    return true;
}

}  // namespace jsb
