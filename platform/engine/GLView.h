// The window the frames are drawn into. GLView is the interface the director uses; GLViewImpl is a GLFW
// window; HeadlessGLView is a view without a window for tests (frames run, nothing is shown).
// The GL context attributes are process-wide and must be set before a view is created.
#pragma once

#include <functional>
#include <string>

#include "platform/engine/Geometry.h"
#include "platform/engine/Ref.h"

struct GLFWwindow;

namespace cocos2d {

struct GLContextAttrs {
    int redBits = 8;
    int greenBits = 8;
    int blueBits = 8;
    int alphaBits = 8;
    int depthBits = 24;
    int stencilBits = 8;
};

class GLView : public Ref {
public:
    static void setGLContextAttrs(GLContextAttrs& attrs);
    static GLContextAttrs getGLContextAttrs();

    // What the live context really has (read back from GL); the requested attributes for a headless view.
    virtual GLContextAttrs queryContextAttrs() const = 0;

    virtual bool isOpenGLReady() = 0;
    virtual void end() = 0;
    virtual bool windowShouldClose() = 0;
    virtual void pollEvents() = 0;
    virtual void swapBuffers() = 0;
    // Fills the frame with the background colour before it is swapped (nothing without a window).
    virtual void clearFrame() {}

    virtual Size getFrameSize() const = 0;
    const std::string& getViewName() const { return _viewName; }

    // Called with true when the window is iconified and false when it is restored; the application
    // loop turns these into the background and foreground handlers.
    void setIconifyHandler(std::function<void(bool)> handler) { _iconifyHandler = std::move(handler); }

protected:
    void notifyIconified(bool iconified) { if (_iconifyHandler) _iconifyHandler(iconified); }
    std::string _viewName;
    std::function<void(bool)> _iconifyHandler;
};

class GLViewImpl : public GLView {
public:
    // A fixed-size window titled viewName (UTF-8) with the process-wide context attributes; autoreleased.
    // Null when the size makes no window (not positive, or beyond what the display allows) or when there is
    // no display; the reason is logged.
    static GLViewImpl* createWithRect(const std::string& viewName, Rect rect, float frameZoomFactor = 1.0f,
                                      bool resizable = false);

    // The engine keeps the layout value; what it means is the game's business.
    void layout(int value) { _layout = value; }
    int getLayout() const { return _layout; }
    float getFrameZoomFactor() const { return _zoom; }
    bool isResizable() const { return _resizable; }

    GLContextAttrs queryContextAttrs() const override;
    bool isOpenGLReady() override { return _window != nullptr; }
    void end() override;
    bool windowShouldClose() override;
    void pollEvents() override;
    void swapBuffers() override;
    void clearFrame() override;
    Size getFrameSize() const override { return _frameSize; }

    // Test seams: iconify and restore the window as a user would.
    void iconify();
    void restore();

    ~GLViewImpl() override;

private:
    GLViewImpl() = default;
    bool initWithRect(const std::string& viewName, Rect rect, float frameZoomFactor, bool resizable);
    static void onIconify(GLFWwindow* window, int iconified);

    GLFWwindow* _window = nullptr;
    Size _frameSize;
    float _zoom = 1.0f;
    bool _resizable = false;
    int _layout = 0;
};

// A view with no window: frames run and nothing is drawn. Tests call iconify()/restore() to move the
// application to the background and back, and requestClose() to end the loop like closing a window.
class HeadlessGLView : public GLView {
public:
    static HeadlessGLView* create(const std::string& viewName, Size frameSize);

    GLContextAttrs queryContextAttrs() const override { return getGLContextAttrs(); }
    bool isOpenGLReady() override { return true; }
    void end() override { _closed = true; }
    bool windowShouldClose() override { return _closed; }
    void pollEvents() override {
        if (_eventSource) _eventSource();
    }
    void swapBuffers() override {}
    Size getFrameSize() const override { return _frameSize; }

    void iconify() { notifyIconified(true); }
    void restore() { notifyIconified(false); }
    void requestClose() { _closed = true; }
    // Called by every pollEvents(), where a window's events would arrive; it runs even while the
    // animation is stopped, so a test can restore an iconified application from it.
    void setEventSource(std::function<void()> source) { _eventSource = std::move(source); }

private:
    HeadlessGLView() = default;
    Size _frameSize;
    bool _closed = false;
    std::function<void()> _eventSource;
};

}  // namespace cocos2d
