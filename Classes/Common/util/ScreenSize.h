// Frame-size and design-resolution settings of the utility module. The view is reached through a small
// interface, so that the settings are independent of how the engine's view stores them.
#pragma once

class ScreenView {
  public:
    virtual ~ScreenView() = default;
    virtual void getFrameSize(float& width, float& height) const = 0;
    virtual void setFrameSize(float width, float height) = 0;
    virtual void setDesignResolutionSize(float width, float height, int policy) = 0;
};

// Logs the four values (level 4). On the first call the view's frame size is remembered for the rest of
// the process; the frame becomes the remembered size when `flag` is non-zero, or the remembered size with
// width and height swapped when it is zero; the design resolution becomes width x height with `policy`.
void setScreenOrientation(ScreenView& view, int flag, int width, int height, int policy);

// Logs the four values; the frame and the design resolution both become width x height (`flag` is only
// logged).
void setScreenSize(ScreenView& view, int flag, int width, int height, int policy);
