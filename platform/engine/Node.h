// A scene-graph node, reduced to what per-frame objects need: reference counting and a per-frame update
// through the director's scheduler.
#pragma once

#include "platform/engine/Ref.h"

namespace cocos2d {

class Node : public Ref {
public:
    static Node* create();  // autoreleased
    virtual bool init() { return true; }
    virtual void update(float dt) { (void)dt; }

    // update(dt) every frame from now on; a second call does nothing.
    void scheduleUpdate();
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    bool isUpdateScheduled() const { return _updateScheduled; }

protected:
    Node() = default;
    ~Node() override;

private:
    bool _updateScheduled = false;
};

}  // namespace cocos2d
