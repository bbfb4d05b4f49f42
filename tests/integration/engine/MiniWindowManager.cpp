// The test's window manager: its own X connection on its own thread (GLFW's connection stays with the
// main thread), polling so that stop() is prompt.
#include "tests/integration/engine/MiniWindowManager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

namespace enginetest {
namespace {

// Xlib passes an error handler no user data, so the answer travels through this variable: start()
// clears it before asking and reads it after XSync.
bool redirectRefused = false;

// Stands in for Xlib's default handler, which would end the process on a refusal.
int noteRedirectRefused(Display*, XErrorEvent* error) {
    if (error->error_code == BadAccess) redirectRefused = true;
    return 0;
}

// Format 32 data is handed to Xlib as an array of long, even where long has 64 bits. The second
// element is the icon window, here none.
void setWmState(Display* display, Window window, long state) {
    Atom wmState = XInternAtom(display, "WM_STATE", False);
    long data[2] = {state, None};
    XChangeProperty(display, window, wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(data), 2);
}

}  // namespace

bool MiniWindowManager::start() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    redirectRefused = false;
    XErrorHandler previous = XSetErrorHandler(noteRedirectRefused);
    // X grants SubstructureRedirectMask on a window to one client at a time; a second one gets
    // BadAccess.
    XSelectInput(display, DefaultRootWindow(display), SubstructureRedirectMask | SubstructureNotifyMask);
    // Errors arrive asynchronously, so this round trip brings a refusal in while the handler above
    // is still installed.
    XSync(display, False);
    XSetErrorHandler(previous);
    if (redirectRefused) {
        XCloseDisplay(display);
        return false;
    }
    _display = display;
    _stop = false;
    _thread = std::thread([this] { run(); });
    return true;
}

// Joins before closing, because run() uses the display until its loop ends. A second call, such as
// the destructor's, finds nothing left to do.
void MiniWindowManager::stop() {
    if (_thread.joinable()) {
        _stop = true;
        _thread.join();
    }
    if (_display != nullptr) {
        XCloseDisplay(static_cast<Display*>(_display));
        _display = nullptr;
    }
}

void MiniWindowManager::run() {
    auto* display = static_cast<Display*>(_display);
    const Atom changeState = XInternAtom(display, "WM_CHANGE_STATE", False);
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    while (!_stop) {
        // Events that Xlib has already read into its queue would not wake poll(), so the socket is
        // waited on only when the queue is empty. The 20 ms limit bounds how long a stop goes
        // unnoticed.
        if (XPending(display) == 0) {
            ::poll(&connection, 1, 20);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapRequest) {
            // Under redirection a client's map request leaves the window unmapped until the
            // manager maps it here.
            XMapWindow(display, event.xmaprequest.window);
            setWmState(display, event.xmaprequest.window, NormalState);
        } else if (event.type == ConfigureRequest) {
            const XConfigureRequestEvent& request = event.xconfigurerequest;
            XWindowChanges changes{
                request.x,     request.y,     request.width, request.height, request.border_width,
                request.above, request.detail};
            // The value mask tells which fields the client set, so the request is granted as it
            // came.
            XConfigureWindow(display, request.window, static_cast<unsigned>(request.value_mask), &changes);
        } else if (event.type == ClientMessage && event.xclient.message_type == changeState &&
                   event.xclient.data.l[0] == IconicState) {
            XUnmapWindow(display, event.xclient.window);
            setWmState(display, event.xclient.window, IconicState);
        }
        XFlush(display);
    }
}

}  // namespace enginetest
