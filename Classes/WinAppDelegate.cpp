// Start-up of the host: window, search paths, script modules, start-up scripts, voice pump.
#include "Classes/WinAppDelegate.h"

#include "Classes/Common/argv/c_SystemArgv.h"
#include "Classes/LaunchSettings.h"
#include "Classes/ModuleHooks.h"
#include "manual/ScriptingCore.h"
#include "platform/engine/Director.h"
#include "platform/engine/FileUtils.h"
#include "platform/engine/GLView.h"
#include "platform/engine/Log.h"
#include "platform/engine/ScriptEngineManager.h"
#include "voice/DispatchMsgNode.h"

namespace {
// Brings the application up in a fixed sequence: window, frame interval, search path, script host,
// scripts, voice node. onLaunchFinished serves both the first start and later restarts, so the
// window and the voice node are made only if they are not there yet, while the steps between them
// run each time. The background and foreground handlers pause and resume the director and pass the
// news on as custom events.
const char* const kWindowTitle = "沐禾棋牌PC版";
// 1/60 s as a single-precision float (bits 0x3C888889).
constexpr float kFrameInterval = 0.016666668f;
}  // namespace

WinAppDelegate::WinAppDelegate() = default;

// main ends this object's scope after the loop and the watcher threads have stopped, but before it
// releases the voice SDK.
WinAppDelegate::~WinAppDelegate() { cocos2d::ScriptEngineManager::destroyInstance(); }

void WinAppDelegate::setupGLContextAttrs() {
    cocos2d::GLContextAttrs attrs;
    attrs.redBits = 8;
    attrs.greenBits = 8;
    attrs.blueBits = 8;
    attrs.alphaBits = 8;
    attrs.depthBits = 24;
    attrs.stencilBits = 8;
    cocos2d::GLView::setGLContextAttrs(attrs);
}

bool WinAppDelegate::onLaunchFinished() {
    cocos2d::Director* director = cocos2d::Director::getInstance();
    if (director->getOpenGLView() == nullptr) {
        // Read only when there is no window, so a script restart keeps the present size and
        // layout.
        const LaunchSettings settings = readLaunchSettings(c_SystemArgv::getInstance()->parseArgs());
        // Text without digits reads as 0, so a winWidth of "abc" is refused here, before any view
        // is made.
        if (!isUsableWindowSize(settings)) {
            cocos2d::log("cannot open a window of %d by %d (each side must be 1 to %d)", settings.width,
                         settings.height, kMaxWindowEdge);
            return false;
        }
        cocos2d::GLViewImpl* view = cocos2d::GLViewImpl::createWithRect(
            kWindowTitle,
            cocos2d::Rect(0, 0, static_cast<float>(settings.width), static_cast<float>(settings.height)), 1.0f,
            false);
        if (view == nullptr) {
            return false;  // the view has logged why
        }
        view->layout(settings.layout);
        director->setOpenGLView(view);
    }

    director->setAnimationInterval(kFrameInterval);
    cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    // The flag puts the writable folder in front, so its files are found before those of the same
    // name in later paths.
    files->addSearchPath(files->getWritablePath(), true);

    ScriptingCore* host = getScriptHost();
    // The hooks must be in the host's list before it starts, and the boot script runs before
    // main.js.
    appendModuleHooks(host);
    host->startScriptHost();
    (void)host->loadAndRunScript("script/jsb_boot.js");
    cocos2d::ScriptEngineManager::getInstance()->setScriptEngine(host);
    (void)host->loadAndRunScript("main.js");

    if (m_dispatchNode == nullptr) {
        m_dispatchNode = DispatchMsgNode::create();
        if (m_dispatchNode != nullptr) {
            // This reference keeps the node alive beyond this call.
            m_dispatchNode->retain();
            m_dispatchNode->startDispatch();
        }
    }
    // Reached even if a script failed to load, as both results are dropped.
    return true;
}

void WinAppDelegate::onEnterBackground() {
    cocos2d::Director* director = cocos2d::Director::getInstance();
    director->stopAnimation();
    director->getEventDispatcher()->dispatchCustomEvent("game_on_hide", nullptr);
}

void WinAppDelegate::onEnterForeground() {
    cocos2d::Director* director = cocos2d::Director::getInstance();
    director->startAnimation();
    director->getEventDispatcher()->dispatchCustomEvent("game_on_show", nullptr);
}
