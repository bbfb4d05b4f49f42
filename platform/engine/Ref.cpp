// Reference counting and the frame's autorelease pool. The pool is process-wide and lives until exit
// (it is never destroyed, so objects still pending at exit stay reachable rather than half-released).
// Clearing releases a snapshot: an object autoreleased by a destructor during the clear waits for the
// next clear instead of growing the list being walked.
#include "platform/engine/Ref.h"

#include <algorithm>

namespace cocos2d {

Ref::Ref() = default;

Ref::~Ref() = default;

void Ref::retain() { ++_referenceCount; }

void Ref::release() {
    if (--_referenceCount == 0) delete this;
}

Ref* Ref::autorelease() {
    AutoreleasePool::getCurrent()->addObject(this);
    return this;
}

AutoreleasePool* AutoreleasePool::getCurrent() {
    static AutoreleasePool* pool = new AutoreleasePool;
    return pool;
}

void AutoreleasePool::addObject(Ref* object) {
    if (object != nullptr) _objects.push_back(object);
}

void AutoreleasePool::clear() {
    // A release below may run a destructor that clears the pool again; the outer clear finishes the job.
    if (_clearing) return;
    _clearing = true;
    std::vector<Ref*> pending;
    pending.swap(_objects);
    for (Ref* object : pending) object->release();
    _clearing = false;
}

bool AutoreleasePool::contains(const Ref* object) const {
    return std::find(_objects.begin(), _objects.end(), object) != _objects.end();
}

}  // namespace cocos2d
