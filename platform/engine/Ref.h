// Reference counting for engine objects, and the autorelease pool that the frame loop drains.
// A new Ref starts with one reference owned by whoever made it; autorelease() hands that reference
// to the current pool, which releases it when the pool is cleared at the end of the frame.
#pragma once

#include <cstddef>
#include <vector>

namespace cocos2d {

class Ref {
public:
    virtual ~Ref();

    void retain();
    // Drops one reference; the object deletes itself when none is left.
    void release();
    // Puts the object in the current autorelease pool (one pending release); returns this.
    Ref* autorelease();
    unsigned int getReferenceCount() const { return _referenceCount; }

protected:
    Ref();

private:
    unsigned int _referenceCount = 1;
};

// The pool of pending releases. One pool is current; the frame loop clears it after every frame.
class AutoreleasePool {
public:
    static AutoreleasePool* getCurrent();

    void addObject(Ref* object);
    // Releases every object added since the last clear, in the order they were added.
    void clear();
    bool contains(const Ref* object) const;
    size_t size() const { return _objects.size(); }

private:
    std::vector<Ref*> _objects;
    bool _clearing = false;
};

}  // namespace cocos2d
