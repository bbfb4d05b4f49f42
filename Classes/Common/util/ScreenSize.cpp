// The remembered frame size is process-wide, as callers expect: the first call fixes it and a height of 0
// means "not yet remembered". The log text is UTF-8 in the source, which is the system code page here.
#include "Classes/Common/util/ScreenSize.h"

#include "Classes/Common/util/LevelLog.h"

namespace {

float rememberedWidth = 0;
float rememberedHeight = 0;

void logScreenSetting(int flag, int width, int height, int policy) {
    writeLog(kLogDebug, "屏幕设置:%d,%d,%d,%d", flag, width, height, policy);
}

}  // namespace

void setScreenOrientation(ScreenView& view, int flag, int width, int height, int policy) {
    logScreenSetting(flag, width, height, policy);
    if (rememberedHeight == 0) {
        view.getFrameSize(rememberedWidth, rememberedHeight);
    }
    if (flag != 0) {
        view.setFrameSize(rememberedWidth, rememberedHeight);
    } else {
        view.setFrameSize(rememberedHeight, rememberedWidth);
    }
    view.setDesignResolutionSize(static_cast<float>(width), static_cast<float>(height), policy);
}

void setScreenSize(ScreenView& view, int flag, int width, int height, int policy) {
    logScreenSetting(flag, width, height, policy);
    view.setFrameSize(static_cast<float>(width), static_cast<float>(height));
    view.setDesignResolutionSize(static_cast<float>(width), static_cast<float>(height), policy);
}
