// The application loop. Frames are paced here on a monotonic clock at the director's interval, since a
// buffer swap does not wait for anything on every display (under Xvfb it returns at once). A loop that
// falls behind starts a fresh schedule instead of running a burst of frames to catch up.
#include "platform/engine/Application.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/engine/Director.h"
#include "platform/engine/Log.h"
#include "platform/os/DesktopOpen.h"

namespace cocos2d {
namespace {
Application* instance = nullptr;
using Clock = std::chrono::steady_clock;
}  // namespace

Application::Application() { instance = this; }

Application::~Application() {
    if (instance == this) instance = nullptr;
}

Application* Application::getInstance() { return instance; }

int Application::run() {
    setupGLContextAttrs();
    if (!onLaunchFinished()) {
        log("Application: the launch handler failed");
        return 1;
    }
    Director* director = Director::getInstance();
    GLView* view = director->getOpenGLView();
    if (view == nullptr) {
        log("Application: the launch handler made no window; nothing to run");
        return 1;
    }
    view->retain();
    view->setIconifyHandler([this](bool iconified) {
        if (iconified) {
            onEnterBackground();
        } else {
            onEnterForeground();
        }
    });

    unsigned int frames = 0;
    Clock::time_point last = Clock::now();
    Clock::time_point deadline = last;
    while (!director->hasEnded()) {
        if (view->windowShouldClose()) director->end();
        Clock::time_point now = Clock::now();
        director->mainLoop(std::chrono::duration<float>(now - last).count());
        last = now;
        if (director->hasEnded()) break;
        if (_frameLimit != 0 && ++frames >= _frameLimit) {
            director->end();
            continue;
        }
        view->pollEvents();

        auto interval = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<float>(director->getAnimationInterval()));
        deadline += interval;
        now = Clock::now();
        if (deadline + interval < now) {
            deadline = now;
        } else {
            std::this_thread::sleep_until(deadline);
        }
    }
    view->setIconifyHandler(nullptr);
    view->release();
    return 0;
}

void Application::setAnimationInterval(float interval) {
    Director::getInstance()->setAnimationInterval(interval);
}

void Application::setAnimationInterval(float interval, int reason) {
    (void)reason;
    setAnimationInterval(interval);
}

LanguageType Application::getCurrentLanguage() {
    return std::strcmp(getCurrentLanguageCode(), "zh") == 0 ? LanguageType::CHINESE : LanguageType::ENGLISH;
}

const char* Application::getCurrentLanguageCode() {
    // The first locale variable that is set decides, as for every POSIX program.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || value[0] == '\0') continue;
        return std::strncmp(value, "zh", 2) == 0 ? "zh" : "en";
    }
    return "en";
}

Application::Platform Application::getTargetPlatform() { return Platform::OS_LINUX; }

std::string Application::getVersion() { return ""; }

bool Application::openURL(const std::string& url) { return hostos::openWithDesktop(url); }

const char* cocos2dVersion() { return "engine-layer 3.0 (linux)"; }

}  // namespace cocos2d
