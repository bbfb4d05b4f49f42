// The per-frame node: update(dt) through the director's scheduler, unscheduled when the node goes.
#include "platform/engine/Node.h"

#include "platform/engine/Director.h"

namespace cocos2d {

Node* Node::create() {
    auto* node = new Node;
    if (!node->init()) {
        // Drops the creation reference, so the node is deleted here and never reaches the pool.
        node->release();
        return nullptr;
    }
    node->autorelease();
    return node;
}

// The scheduled callback captures a raw this, so it must be gone before the node is.
Node::~Node() { unscheduleUpdate(); }

void Node::scheduleUpdate() { scheduleUpdateWithPriority(0); }

void Node::scheduleUpdateWithPriority(int priority) {
    // A second call keeps the first priority; to change it, unschedule first.
    if (_updateScheduled) return;
    _updateScheduled = true;
    Director::getInstance()->getScheduler()->scheduleUpdate(this, priority, false,
                                                            [this](float dt) { update(dt); });
}

void Node::unscheduleUpdate() {
    if (!_updateScheduled) return;
    _updateScheduled = false;
    Director::getInstance()->getScheduler()->unscheduleUpdate(this);
}

}  // namespace cocos2d
