// The per-frame pump of the voice layer: a node made and started once at start-up whose update hands
// the voice layer's queued answers to the main thread, one per frame.
#pragma once

#include "platform/engine/Node.h"

class DispatchMsgNode : public cocos2d::Node {
public:
    // A new, initialised, autoreleased node, or null.
    static DispatchMsgNode* create();

    bool init() override;
    // Schedules the per-frame update once; a second call does nothing.
    void startDispatch();
    void update(float dt) override;

    bool isDispatching() const { return m_isDispatching; }
    // How many nodes exist in the process (a restart must not make a second one).
    static int liveCount();

protected:
    DispatchMsgNode();
    ~DispatchMsgNode() override;

private:
    bool m_isDispatching = false;
};
