// The GLFW window. It is made with the process-wide context attributes, swaps without waiting for the
// display (the application loop paces frames), and reads back what the context really got: a request
// is only a minimum for GLFW, and a context that lacks depth or stencil would draw wrongly without error.
#include <GL/gl.h>
#include <GL/glext.h>
#include <GLFW/glfw3.h>

#include <cmath>

#include "platform/engine/GLView.h"
#include "platform/engine/Log.h"

namespace cocos2d {
namespace {

// The largest window edge accepted; beyond it no display of today makes a window.
constexpr float kLargestEdge = 16384;

void logGlfwError(int code, const char* description) {
    log("GLFW error 0x%x: %s", code, description != nullptr ? description : "");
}

bool initGlfw() {
    static bool ready = false;
    if (ready) return true;
    glfwSetErrorCallback(logGlfwError);
    ready = glfwInit() == GLFW_TRUE;
    return ready;
}

bool isWindowEdge(float edge) { return std::isfinite(edge) && edge >= 1 && edge <= kLargestEdge; }

// Reads one attachment's size through the framebuffer query (GL 3.0 and core contexts), or -1.
GLint framebufferBits(PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC query, GLenum attachment,
                      GLenum parameter) {
    GLint value = -1;
    while (glGetError() != GL_NO_ERROR) {
    }
    query(GL_FRAMEBUFFER, attachment, parameter, &value);
    return glGetError() == GL_NO_ERROR ? value : -1;
}

GLint legacyBits(GLenum name) {
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
}

}  // namespace

GLViewImpl* GLViewImpl::createWithRect(const std::string& viewName, Rect rect, float frameZoomFactor,
                                       bool resizable) {
    auto* view = new GLViewImpl;
    if (!view->initWithRect(viewName, rect, frameZoomFactor, resizable)) {
        view->release();
        return nullptr;
    }
    view->autorelease();
    return view;
}

bool GLViewImpl::initWithRect(const std::string& viewName, Rect rect, float frameZoomFactor, bool resizable) {
    const float zoom = std::isfinite(frameZoomFactor) && frameZoomFactor > 0 ? frameZoomFactor : 0;
    const float width = rect.size.width * zoom;
    const float height = rect.size.height * zoom;
    if (zoom == 0 || !isWindowEdge(width) || !isWindowEdge(height)) {
        log("GLViewImpl: cannot make a window of %g by %g at zoom %g (each edge must be 1 to %g pixels)",
            rect.size.width, rect.size.height, frameZoomFactor, kLargestEdge);
        return false;
    }
    if (!initGlfw()) {
        log("GLViewImpl: cannot open the window \"%s\": no display (is DISPLAY set to a running X server?)",
            viewName.c_str());
        return false;
    }

    const GLContextAttrs attrs = getGLContextAttrs();
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_RESIZABLE, resizable ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_RED_BITS, attrs.redBits);
    glfwWindowHint(GLFW_GREEN_BITS, attrs.greenBits);
    glfwWindowHint(GLFW_BLUE_BITS, attrs.blueBits);
    glfwWindowHint(GLFW_ALPHA_BITS, attrs.alphaBits);
    glfwWindowHint(GLFW_DEPTH_BITS, attrs.depthBits);
    glfwWindowHint(GLFW_STENCIL_BITS, attrs.stencilBits);
    _window = glfwCreateWindow(static_cast<int>(width), static_cast<int>(height), viewName.c_str(), nullptr,
                               nullptr);
    if (_window == nullptr) {
        log("GLViewImpl: the display refused a %d by %d window \"%s\"", static_cast<int>(width),
            static_cast<int>(height), viewName.c_str());
        return false;
    }
    glfwMakeContextCurrent(_window);
    // The loop paces frames itself; a swap that waits for the display would pace them twice.
    glfwSwapInterval(0);
    glfwSetWindowUserPointer(_window, this);
    glfwSetWindowIconifyCallback(_window, onIconify);

    _viewName = viewName;
    // What the context really has, for the record (a driver may give more or fewer bits than asked).
    const GLContextAttrs got = queryContextAttrs();
    log("GL context: red %d green %d blue %d alpha %d depth %d stencil %d", got.redBits, got.greenBits,
        got.blueBits, got.alphaBits, got.depthBits, got.stencilBits);
    _frameSize = rect.size;
    _zoom = zoom;
    _resizable = resizable;
    return true;
}

GLViewImpl::~GLViewImpl() { end(); }

void GLViewImpl::end() {
    if (_window == nullptr) return;
    glfwDestroyWindow(_window);
    _window = nullptr;
}

GLContextAttrs GLViewImpl::queryContextAttrs() const {
    GLContextAttrs attrs{-1, -1, -1, -1, -1, -1};
    if (_window == nullptr) return attrs;
    glfwMakeContextCurrent(_window);
    auto query = reinterpret_cast<PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC>(
        glfwGetProcAddress("glGetFramebufferAttachmentParameteriv"));
    if (query != nullptr && glfwGetWindowAttrib(_window, GLFW_CONTEXT_VERSION_MAJOR) >= 3) {
        attrs.redBits = framebufferBits(query, GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE);
        attrs.greenBits = framebufferBits(query, GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE);
        attrs.blueBits = framebufferBits(query, GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE);
        attrs.alphaBits = framebufferBits(query, GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE);
        attrs.depthBits = framebufferBits(query, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE);
        attrs.stencilBits = framebufferBits(query, GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE);
    }
    // Compatibility contexts before 3.0 answer only the old queries.
    if (attrs.redBits < 0 || attrs.depthBits < 0 || attrs.stencilBits < 0) {
        attrs =
            GLContextAttrs{legacyBits(GL_RED_BITS),   legacyBits(GL_GREEN_BITS), legacyBits(GL_BLUE_BITS),
                           legacyBits(GL_ALPHA_BITS), legacyBits(GL_DEPTH_BITS), legacyBits(GL_STENCIL_BITS)};
    }
    return attrs;
}

bool GLViewImpl::windowShouldClose() { return _window == nullptr || glfwWindowShouldClose(_window); }

void GLViewImpl::pollEvents() {
    if (_window != nullptr) glfwPollEvents();
}

void GLViewImpl::clearFrame() {
    if (_window == nullptr) return;
    glfwMakeContextCurrent(_window);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void GLViewImpl::swapBuffers() {
    if (_window != nullptr) glfwSwapBuffers(_window);
}

void GLViewImpl::iconify() {
    if (_window != nullptr) glfwIconifyWindow(_window);
}

void GLViewImpl::restore() {
    if (_window != nullptr) glfwRestoreWindow(_window);
}

void GLViewImpl::onIconify(GLFWwindow* window, int iconified) {
    auto* view = static_cast<GLViewImpl*>(glfwGetWindowUserPointer(window));
    if (view != nullptr) view->notifyIconified(iconified == GLFW_TRUE);
}

}  // namespace cocos2d
