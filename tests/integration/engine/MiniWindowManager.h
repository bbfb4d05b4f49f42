// The least of a window manager, for a bare Xvfb: it honours iconify requests (the WM_CHANGE_STATE
// message that GLFW and xdotool send to the root window) and map requests, and records the result in
// WM_STATE as a real window manager does. GLFW learns of iconify and restore only from WM_STATE, so
// without this nothing on a bare server ever reports either.
#pragma once

#include <atomic>
#include <thread>

namespace enginetest {

class MiniWindowManager {
  public:
    // Connects to the display of $DISPLAY and takes the root window's redirection; false if another
    // window manager holds it or there is no display.
    bool start();
    void stop();
    ~MiniWindowManager() { stop(); }

  private:
    void run();
    void* _display = nullptr;  // Display*, kept out of this header so Xlib's macros stay in one file
    std::thread _thread;
    std::atomic<bool> _stop{false};
};

}  // namespace enginetest
