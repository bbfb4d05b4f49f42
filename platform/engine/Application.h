// The application and its loop. run() asks the delegate for its GL context attributes, calls its launch
// handler, then runs frames paced at the director's interval until the window closes or the director
// ends. Window iconify and restore become the background and foreground handlers.
#pragma once

#include <string>

namespace cocos2d {

enum class LanguageType { ENGLISH = 0, CHINESE = 1 };

class Application {
public:
    enum class Platform { OS_WINDOWS = 0, OS_LINUX = 1 };

    Application();
    virtual ~Application();
    static Application* getInstance();

    // The loop's result: 0 after a normal end; non-zero when the launch handler failed or left no view.
    int run();

    virtual bool onLaunchFinished() = 0;
    virtual void onEnterBackground() = 0;
    virtual void onEnterForeground() = 0;
    virtual void setAnimationInterval(float interval);
    virtual void setAnimationInterval(float interval, int reason);
    virtual void setupGLContextAttrs() {}
    virtual LanguageType getCurrentLanguage();
    virtual const char* getCurrentLanguageCode();
    virtual Platform getTargetPlatform();
    virtual std::string getVersion();
    virtual bool openURL(const std::string& url);

    // Test seam: run() returns after this many frames (0 = no limit).
    void setFrameLimit(unsigned int frames) { _frameLimit = frames; }

private:
    unsigned int _frameLimit = 0;
};

// The engine layer's version text.
const char* cocos2dVersion();

}  // namespace cocos2d
