// One frame of the application loop, in a fixed order: a pending end or restart first (each instead of
// the frame), then, unless the animation is stopped, the scheduler (main-thread queue, then update
// targets), the draw, the after-draw event, and last the autorelease pool.
#include "platform/engine/Director.h"

#include <cmath>

#include "platform/engine/Log.h"
#include "platform/engine/Ref.h"
#include "platform/engine/ScriptEngineManager.h"

namespace cocos2d {
namespace {
Director* instance = nullptr;
// At least one frame a second, so that the loop keeps polling the window's events.
constexpr float kLongestInterval = 1.0f;
}  // namespace

const char* const Director::EVENT_AFTER_DRAW = "director_after_draw";

Director* Director::getInstance() {
    if (instance == nullptr) instance = new Director;
    return instance;
}

void Director::destroyInstance() {
    delete instance;
    instance = nullptr;
}

Director::~Director() {
    if (_openGLView != nullptr) _openGLView->release();
}

void Director::setOpenGLView(GLView* view) {
    if (view == _openGLView) return;
    if (view != nullptr) view->retain();
    if (_openGLView != nullptr) _openGLView->release();
    _openGLView = view;
}

Size Director::getWinSize() const { return _openGLView != nullptr ? _openGLView->getFrameSize() : Size(); }

void Director::setAnimationInterval(float interval) {
    if (!(interval > 0 && interval <= kLongestInterval)) {
        log("Director: frame interval %g s ignored (must be above 0 and at most %g s)", interval,
            kLongestInterval);
        return;
    }
    _animationInterval = interval;
}

void Director::stopAnimation() { _invalid = true; }

void Director::startAnimation() { _invalid = false; }

void Director::end() {
    if (!_ended) _purgeInNextLoop = true;
}

void Director::restart() {
    if (!_ended) _restartInNextLoop = true;
}

void Director::mainLoop(float dt) {
    if (_ended) return;
    if (_purgeInNextLoop) {
        _purgeInNextLoop = false;
        _restartInNextLoop = false;
        purgeDirector();
        return;
    }
    if (_restartInNextLoop) {
        _restartInNextLoop = false;
        restartDirector();
        return;
    }
    if (_invalid) return;
    drawScene(std::isfinite(dt) && dt > 0 ? dt : 0.0f);
    AutoreleasePool::getCurrent()->clear();
}

void Director::drawScene(float dt) {
    _deltaTime = dt;
    _scheduler.update(dt);
    if (_openGLView != nullptr) {
        _openGLView->clearFrame();
        _openGLView->swapBuffers();
    }
    ++_totalFrames;
    _eventDispatcher.dispatchCustomEvent(EVENT_AFTER_DRAW);
}

void Director::purgeDirector() {
    _ended = true;
    _invalid = true;
    if (_openGLView != nullptr) _openGLView->end();
    AutoreleasePool::getCurrent()->clear();
}

void Director::restartDirector() {
    // Update targets and listeners stay: their owners remove their own, and native per-frame objects
    // (the message pump) must keep running in the new script runtime.
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    if (engine == nullptr) {
        log("Director: restart requested with no script engine set; nothing to restart");
        return;
    }
    engine->onRestartEvent();
}

}  // namespace cocos2d
