#pragma once

#include "CCRef.h"

#include <functional>
#include <mutex>
#include <vector>

namespace cocos2d {

// Per-frame callbacks, scheduled script functions and the main-thread queue.
class Scheduler : public Ref {
public:
    using UpdateCallback = std::function<void(float dt)>;

    Scheduler() = default;
    ~Scheduler() override;

    // A native per-frame callback owned by target; one per target.
    void scheduleUpdate(void* target, UpdateCallback callback);
    void unscheduleUpdate(void* target);

    // A Lua function called every interval seconds (every frame for 0); returns the entry id.
    unsigned int scheduleScriptFunc(unsigned int handler, float interval, bool paused);
    void unscheduleScriptEntry(unsigned int scheduleScriptEntryID);

    // Thread-safe: runs function on the main thread at the next frame, in the order posted.
    void performFunctionInCocosThread(std::function<void()> function);
    void removeAllFunctionsToBePerformedInCocosThread();

    // Game time runs this many times as fast as the frames' time (1 by default): every
    // callback and script function receives the scaled delta.
    void setTimeScale(float timeScale) { _timeScale = timeScale; }
    float getTimeScale() const { return _timeScale; }

    // One frame's work: native callbacks, script functions, then queued functions.
    void update(float dt);

    // Drops every callback, script entry and queued function.
    void unscheduleAll();

private:
    void sweep();

    struct UpdateEntry {
        void* target;
        UpdateCallback callback;
        bool removed;
    };
    struct ScriptEntry {
        unsigned int id;
        unsigned int handler;
        float interval;
        float elapsed;
        bool paused;
        bool removed;
    };

    std::vector<UpdateEntry> _updates;
    std::vector<UpdateEntry> _addedUpdates;
    std::vector<ScriptEntry> _scriptEntries;
    unsigned int _nextScriptEntryId = 0;
    bool _updating = false;
    float _timeScale = 1.0f;

    std::mutex _performMutex;
    std::vector<std::function<void()>> _functionsToPerform;
};

} // namespace cocos2d
