#pragma once

#include "CCGeometry.h"
#include "CCRef.h"

#include <memory>

namespace cocos2d {

class ActionManager;
class EventDispatcher;
class GLView;
class Renderer;
class Scene;
class Scheduler;
class TextureCache;

// Owns the frame: window events, scheduler, actions, the running scene, the autorelease pool.
class Director : public Ref {
public:
    static Director* getInstance();

    GLView* getOpenGLView() const { return _openGLView; }
    void setOpenGLView(GLView* view);

    void setDisplayStats(bool displayStats) { _displayStats = displayStats; }
    bool isDisplayStats() const { return _displayStats; }
    void setAnimationInterval(float interval);
    float getAnimationInterval() const { return _animationInterval; }

    Scheduler* getScheduler() const { return _scheduler; }
    ActionManager* getActionManager() const { return _actionManager; }
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    Renderer* getRenderer() const { return _renderer.get(); }
    TextureCache* getTextureCache() const { return _textureCache; }

    // Drops cached data that can be made again: font atlases hear their purge and reset,
    // textures and program states that nothing else uses go.
    void purgeCachedData();

    void runWithScene(Scene* scene);
    void replaceScene(Scene* scene);
    Scene* getRunningScene() const { return _runningScene; }

    // The design size (the frame size until one is set); zero without a view.
    Size getWinSize() const;
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;

    // Ends the application loop after the current frame.
    void end() { _purgeDirectorInNextLoop = true; }
    bool isEnding() const { return _purgeDirectorInNextLoop; }

    // One frame with the time since the previous one, or with a given delta.
    void mainLoop();
    void mainLoop(float dt);
    unsigned int getTotalFrames() const { return _totalFrames; }

    // Drops the scene, scheduled work (the task pool's too), listeners and view: back to a fresh
    // director.
    void reset();

private:
    Director();
    void setNextScene();
    void drawScene();
    void purgeDirector();

    GLView* _openGLView = nullptr;
    Scheduler* _scheduler;
    ActionManager* _actionManager;
    EventDispatcher* _eventDispatcher;
    std::unique_ptr<Renderer> _renderer;
    TextureCache* _textureCache;
    Scene* _runningScene = nullptr;
    Scene* _nextScene = nullptr;
    bool _displayStats = false;
    bool _purgeDirectorInNextLoop = false;
    float _animationInterval = 1.0f / 60.0f;
    unsigned int _totalFrames = 0;
    double _lastFrameTime = -1.0;
};

} // namespace cocos2d
