/*
 * One Director runs the frame loop: each frame polls the view, advances the scheduler (which
 * drives the action manager), swaps in a pending scene, renders and then drains the current
 * autorelease pool. Scenes are retained while pending or running and released when replaced or
 * reset. reset returns the loop to a fresh state and schedules the action manager again;
 * purgeDirector ends the view before resetting.
 */
#include "CCDirector.h"

#include "CCActionManager.h"
#include "CCAsyncTaskPool.h"
#include "CCEventDispatcher.h"
#include "CCFontAtlasCache.h"
#include "CCGLProgramState.h"
#include "CCGLView.h"
#include "CCRenderer.h"
#include "CCScene.h"
#include "CCScheduler.h"
#include "CCTextureCache.h"
#include "CaptureQueue.h"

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
      _eventDispatcher(new EventDispatcher()), _renderer(std::make_unique<Renderer>()),
      _textureCache(new TextureCache()) {
    // Actions advance only through this scheduler entry, so reset must schedule it again after
    // unscheduleAll.
    _scheduler->scheduleUpdate(_actionManager, [this](float dt) { _actionManager->update(dt); });
}

void Director::setOpenGLView(GLView* view) {
    assignRetained(_openGLView, view);
}

void Director::setAnimationInterval(float interval) {
    _animationInterval = interval;
}

void Director::runWithScene(Scene* scene) {
    // Ignored once a scene is running or pending; replaceScene is the way to switch scenes.
    if (_runningScene == nullptr && _nextScene == nullptr)
        replaceScene(scene);
}

void Director::replaceScene(Scene* scene) {
    // Passing the pending scene again is ignored. The new scene is retained before the old pending
    // one is released, so the pending scene is never left unowned.
    if (scene == nullptr || scene == _nextScene)
        return;
    scene->retain();
    if (_nextScene != nullptr)
        _nextScene->release();
    _nextScene = scene;
}

Size Director::getWinSize() const {
    return _openGLView != nullptr ? _openGLView->getDesignResolutionSize() : Size::ZERO;
}

Size Director::getVisibleSize() const {
    return _openGLView != nullptr ? _openGLView->getVisibleSize() : Size::ZERO;
}

Vec2 Director::getVisibleOrigin() const {
    return _openGLView != nullptr ? _openGLView->getVisibleOrigin() : Vec2::ZERO;
}

void Director::purgeCachedData() {
    // Font atlases first: their purge lets go of glyph textures and programs.
    FontAtlasCache::purgeCachedData();
    _textureCache->removeUnusedTextures();
    GLProgramState::removeUnusedSharedStates();
}

void Director::mainLoop() {
    const double now = nowSeconds();
    // A negative _lastFrameTime, as after reset, gives the first frame a dt of 0 instead of the
    // whole time since the epoch.
    const float dt = _lastFrameTime < 0 ? 0.0f : static_cast<float>(now - _lastFrameTime);
    _lastFrameTime = now;
    mainLoop(dt);
}

void Director::mainLoop(float dt) {
    // A requested purge takes the whole frame: nothing is updated or drawn.
    if (_purgeDirectorInNextLoop) {
        purgeDirector();
        return;
    }
    if (_openGLView != nullptr)
        _openGLView->pollEvents();
    _scheduler->update(dt);
    // The switch comes after the scheduler and before drawing, so the new scene is drawn in the
    // frame it becomes current.
    if (_nextScene != nullptr)
        setNextScene();
    drawScene();
    ++_totalFrames;
    // Objects autoreleased during this frame are released only after it has drawn.
    PoolManager::getInstance()->getCurrentPool()->clear();
}

void Director::drawScene() {
    _renderer->resetStats();
    // Without a scene a window-less view draws nothing, so no GL context is made for it.
    if (_runningScene != nullptr) {
        // Without a view, or when beginFrame fails, the renderer gets no backend, but the scene
        // still renders through it.
        if (_openGLView == nullptr || !_openGLView->beginFrame(_renderer.get()))
            _renderer->setBackend(nullptr);
        _runningScene->render(_renderer.get());
        runPendingCaptures(_openGLView);
    }
    if (_openGLView != nullptr)
        _openGLView->swapBuffers();
}

// The new scene becomes running before the old one exits, and it enters only after the old one is
// cleaned up and released.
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
        // _runningScene is cleared before onExit, so anything the exit calls already sees no
        // running scene.
        Scene* scene = _runningScene;
        _runningScene = nullptr;
        scene->onExit();
        scene->cleanup();
        scene->release();
    }
    _actionManager->removeAllActions();
    // The workers finish the tasks they run; what those post for the main thread is dropped next.
    AsyncTaskPool::destroyInstance();
    _scheduler->unscheduleAll();
    _scheduler->setTimeScale(1.0f);
    _scheduler->scheduleUpdate(_actionManager, [this](float dt) { _actionManager->update(dt); });
    _eventDispatcher->removeAllEventListeners();
    _textureCache->unbindAllImageAsync();
    _textureCache->removeAllTextures();
    dropPendingCaptures();
    setOpenGLView(nullptr);
    _displayStats = false;
    _animationInterval = 1.0f / 60.0f;
    // With this value the next mainLoop gets a dt of 0.
    _lastFrameTime = -1.0;
    PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace cocos2d
