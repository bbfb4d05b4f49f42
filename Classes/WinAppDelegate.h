// The application delegate: chooses the GL surface, opens the one window, registers the script modules,
// starts the script host and the start-up scripts, and tells the scripts when the application goes to
// the background and comes back.
#pragma once

#include "platform/engine/Application.h"

class DispatchMsgNode;

class WinAppDelegate : public cocos2d::Application {
public:
    WinAppDelegate();
    ~WinAppDelegate() override;

    void setupGLContextAttrs() override;
    // Runs at start and again after every script restart (the window then exists already).
    // False only when no window can be made for the requested size.
    bool onLaunchFinished() override;
    void onEnterBackground() override;
    void onEnterForeground() override;

    DispatchMsgNode* dispatchNode() const { return m_dispatchNode; }

private:
    DispatchMsgNode* m_dispatchNode = nullptr;  // retained once, never released
};
