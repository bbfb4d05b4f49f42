// The voice pump node: scheduled once on the director's scheduler, it delivers one voice answer per frame.
#include "voice/DispatchMsgNode.h"

#include <cstdio>
#include <new>

#include "voice/YVTool.h"

namespace {
// Plain int without a lock, so nodes must be created and destroyed on one thread.
int g_liveNodes = 0;
}

DispatchMsgNode::DispatchMsgNode() { ++g_liveNodes; }
DispatchMsgNode::~DispatchMsgNode() { --g_liveNodes; }

int DispatchMsgNode::liveCount() { return g_liveNodes; }

DispatchMsgNode* DispatchMsgNode::create() {
    DispatchMsgNode* node = new (std::nothrow) DispatchMsgNode();
    if (node == nullptr) {
        return nullptr;
    }
    if (!node->init()) {
        // Drops the reference held since construction, which destroys the half-made node.
        node->release();
        return nullptr;
    }
    // The creation reference now belongs to the autorelease pool; a caller that keeps the node
    // must retain it or add it to a parent.
    node->autorelease();
    return node;
}

bool DispatchMsgNode::init() {
    m_isDispatching = false;
    return cocos2d::Node::init();
}

void DispatchMsgNode::startDispatch() {
    if (m_isDispatching) {
        return;
    }
    m_isDispatching = true;
    std::printf("[DispatchMsgNode::startDispatch]\n");
    std::fflush(stdout);
    scheduleUpdate();
}

void DispatchMsgNode::update(float dt) { YVSDK::YVTool::getInstance()->dispatchMsg(dt); }
