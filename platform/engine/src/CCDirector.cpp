#include "CCDirector.h"

#include "CCActionManager.h"
#include "CCEventDispatcher.h"
#include "CCFontAtlasCache.h"
#include "CCGLView.h"
#include "CCNode.h"
#include "CCScheduler.h"

#include <chrono>

namespace cocos2d {

namespace {
double nowSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

Director* Director::getInstance() {
    static Director* instance = new Director();
    return instance;
}

Director::Director()
    : _scheduler(new Scheduler()), _actionManager(new ActionManager()),
      _eventDispatcher(new EventDispatcher()) {
    _scheduler->scheduleUpdate(_actionManager, [this](float dt) { _actionManager->update(dt); });
}

void Director::setOpenGLView(GLView* view) {
    if (view == _openGLView)
        return;
    if (view != nullptr)
        view->retain();
    if (_openGLView != nullptr)
        _openGLView->release();
    _openGLView = view;
}

void Director::setAnimationInterval(float interval) {
    _animationInterval = interval;
}

void Director::runWithScene(Scene* scene) {
    if (_runningScene == nullptr && _nextScene == nullptr)
        replaceScene(scene);
}

void Director::replaceScene(Scene* scene) {
    if (scene == nullptr || scene == _nextScene)
        return;
    scene->retain();
    if (_nextScene != nullptr)
        _nextScene->release();
    _nextScene = scene;
}

Size Director::getWinSize() const {
    if (_openGLView == nullptr)
        return Size::ZERO;
    const Size& design = _openGLView->getDesignResolutionSize();
    return design.width > 0 && design.height > 0 ? design : _openGLView->getFrameSize();
}

void Director::purgeCachedData() {
    FontAtlasCache::purgeCachedData();
}

void Director::mainLoop() {
    const double now = nowSeconds();
    const float dt = _lastFrameTime < 0 ? 0.0f : static_cast<float>(now - _lastFrameTime);
    _lastFrameTime = now;
    mainLoop(dt);
}

void Director::mainLoop(float dt) {
    if (_purgeDirectorInNextLoop) {
        purgeDirector();
        return;
    }
    if (_openGLView != nullptr)
        _openGLView->pollEvents();
    _scheduler->update(dt);
    if (_nextScene != nullptr)
        setNextScene();
    if (_runningScene != nullptr)
        _runningScene->visit();
    if (_openGLView != nullptr)
        _openGLView->swapBuffers();
    ++_totalFrames;
    PoolManager::getInstance()->getCurrentPool()->clear();
}

void Director::setNextScene() {
    Scene* previous = _runningScene;
    _runningScene = _nextScene;
    _nextScene = nullptr;
    if (previous != nullptr) {
        previous->onExit();
        previous->cleanup();
        previous->release();
    }
    _runningScene->onEnter();
}

void Director::purgeDirector() {
    // The window closes while its listeners are still there to hear it.
    if (_openGLView != nullptr)
        _openGLView->end();
    reset();
}

void Director::reset() {
    _purgeDirectorInNextLoop = false;
    if (_nextScene != nullptr) {
        _nextScene->release();
        _nextScene = nullptr;
    }
    if (_runningScene != nullptr) {
        Scene* scene = _runningScene;
        _runningScene = nullptr;
        scene->onExit();
        scene->cleanup();
        scene->release();
    }
    _actionManager->removeAllActions();
    _scheduler->unscheduleAll();
    _scheduler->scheduleUpdate(_actionManager, [this](float dt) { _actionManager->update(dt); });
    _eventDispatcher->removeAllEventListeners();
    setOpenGLView(nullptr);
    _displayStats = false;
    _animationInterval = 1.0f / 60.0f;
    _lastFrameTime = -1.0;
    PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace cocos2d
