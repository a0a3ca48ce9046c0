#pragma once

#include "CCGeometry.h"
#include "CCRef.h"

namespace cocos2d {

class ActionManager;
class EventDispatcher;
class GLView;
class Scene;
class Scheduler;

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

    void runWithScene(Scene* scene);
    void replaceScene(Scene* scene);
    Scene* getRunningScene() const { return _runningScene; }

    Size getWinSize() const;
    Size getVisibleSize() const { return getWinSize(); }

    // Ends the application loop after the current frame.
    void end() { _purgeDirectorInNextLoop = true; }
    bool isEnding() const { return _purgeDirectorInNextLoop; }

    // One frame with the time since the previous one, or with a given delta.
    void mainLoop();
    void mainLoop(float dt);
    unsigned int getTotalFrames() const { return _totalFrames; }

    // Drops cached data that can be made again: font atlases hear their purge and reset.
    void purgeCachedData();

    // Drops the scene, scheduled work, listeners and view: back to a fresh director.
    void reset();

private:
    Director();
    void setNextScene();
    void purgeDirector();

    GLView* _openGLView = nullptr;
    Scheduler* _scheduler;
    ActionManager* _actionManager;
    EventDispatcher* _eventDispatcher;
    Scene* _runningScene = nullptr;
    Scene* _nextScene = nullptr;
    bool _displayStats = false;
    bool _purgeDirectorInNextLoop = false;
    float _animationInterval = 1.0f / 60.0f;
    unsigned int _totalFrames = 0;
    double _lastFrameTime = -1.0;
};

} // namespace cocos2d
