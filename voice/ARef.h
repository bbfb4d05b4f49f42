// The reference-counted base of every voice request and response. Each object has exactly one owner,
// which releases it once; nothing raises the count. The count is a plain integer: an object is used by
// one thread at a time, and the message queue's lock orders the hand-over between threads.
#pragma once

#include <cstdint>

namespace YVSDK {

class ARef {
public:
    ARef();
    virtual ~ARef();

    ARef(const ARef&) = delete;
    ARef& operator=(const ARef&) = delete;

    // Decrements the count; when it was 1, deletes the object.
    void release();

    int32_t refCount;

    // Objects of the family alive in the process (test seam; atomic, since answers are made on the SDK's
    // threads).
    static long liveCount();
};

}  // namespace YVSDK
