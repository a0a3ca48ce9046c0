/*
 * Starts the client: GL attributes, a window unless a view already exists, a 60-per-second frame
 * interval, and then the script host. Moves to and from the background are passed on to the
 * game-state manager.
 */
#include "AppDelegate.h"

#include "BuildSettings.h"
#include "ClientSingletons.h"
#include "LuaBridgeCtl.h"
#include "ScriptHost.h"
#include "cocos2d.h"
#include "gameStateMgr.h"

using namespace cocos2d;

namespace {
constexpr float kFrameInterval = 1.0f / 60.0f;
}

AppDelegate::AppDelegate() {
    ResetClientSingletons();
}

void AppDelegate::initGLContextAttrs() {
    // Red, green, blue and alpha get 8 bits each, with 24-bit depth and 8-bit stencil.
    GLContextAttrs attrs = {8, 8, 8, 8, 24, 8};
    GLView::setGLContextAttrs(attrs);
}

bool AppDelegate::applicationDidFinishLaunching() {
    Director* director = Director::getInstance();
    // An existing view is reused instead of a second window being created.
    if (director->getOpenGLView() == nullptr) {
        const std::string title = StringUtils::StringWideCharToUtf8(CLIENT_WINDOW_TITLE);
        director->setOpenGLView(GLViewImpl::create(title, true));
    }
    director->setDisplayStats(false);
    director->setAnimationInterval(kFrameInterval);
    LuaBridgeCtl::Inst()->SetScriptHostStart(InitScriptHost);
    InitScriptHost();
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    gameStateMgr::Inst()->NotifyState(gameStateMgr::kEnteredBackground);
}

void AppDelegate::applicationWillEnterForeground() {
    gameStateMgr::Inst()->NotifyState(gameStateMgr::kEnteringForeground);
}
