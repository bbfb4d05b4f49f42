// The director runs one frame at a time for the application loop: queued main-thread functions and
// per-frame updates (through the scheduler), the draw, the after-draw event, then the autorelease pool.
// end() and restart() take effect at the start of the next frame, never inside the caller.
#pragma once

#include "platform/engine/EventDispatcher.h"
#include "platform/engine/GLView.h"
#include "platform/engine/Geometry.h"
#include "platform/engine/Scheduler.h"

namespace cocos2d {

class Director {
public:
    // Custom event dispatched after every drawn frame.
    static const char* const EVENT_AFTER_DRAW;

    static Director* getInstance();
    // Releases the view and drops the instance (tests; process exit).
    static void destroyInstance();

    GLView* getOpenGLView() const { return _openGLView; }
    // Retains the view (a previous one is released).
    void setOpenGLView(GLView* view);
    Size getWinSize() const;

    void setAnimationInterval(float interval);
    float getAnimationInterval() const { return _animationInterval; }
    // While stopped, frames neither update nor draw (the application is in the background).
    void stopAnimation();
    void startAnimation();
    bool isAnimating() const { return !_invalid; }

    // Ends the application at the next frame.
    void end();
    bool hasEnded() const { return _ended; }
    // Restarts the script runtime at the next frame (through the script engine manager's engine).
    void restart();

    Scheduler* getScheduler() { return &_scheduler; }
    EventDispatcher* getEventDispatcher() { return &_eventDispatcher; }

    float getDeltaTime() const { return _deltaTime; }
    unsigned int getTotalFrames() const { return _totalFrames; }

    // One iteration of the main loop with the time since the previous one (clamped to be >= 0).
    void mainLoop(float dt);

private:
    Director() = default;
    ~Director();
    void drawScene(float dt);
    void purgeDirector();
    void restartDirector();

    GLView* _openGLView = nullptr;
    Scheduler _scheduler;
    EventDispatcher _eventDispatcher;
    float _animationInterval = 1.0f / 60;
    float _deltaTime = 0;
    unsigned int _totalFrames = 0;
    bool _invalid = false;
    bool _purgeInNextLoop = false;
    bool _restartInNextLoop = false;
    bool _ended = false;
};

}  // namespace cocos2d
