/*
 * Runs per-frame work: one update callback per target, script handlers fired on an interval, and
 * functions queued from other threads under a mutex. Removing an entry only marks it, and sweep
 * erases marked entries; unscheduleUpdate and unscheduleAll sweep at once outside update, and
 * otherwise the sweep happens at the end of update. update scales dt, calls the live callbacks and
 * then the due script handlers, sweeps, adds the callbacks scheduled meanwhile, and last runs the
 * queued functions.
 */
#include "CCScheduler.h"

#include "CCScriptSupport.h"

#include <algorithm>

namespace cocos2d {

Scheduler::~Scheduler() = default;

void Scheduler::scheduleUpdate(void* target, UpdateCallback callback) {
    if (_updating) {
        // A callback may be running: the change waits for the end of this frame's updates.
        unscheduleUpdate(target);
        // The call above has marked any entry for the target, including one added earlier this
        // frame, so only this newest callback joins at the end of update.
        _addedUpdates.push_back({target, std::move(callback), false});
        return;
    }
    // Outside an update, a live entry for the target just takes the new callback, keeping one
    // entry per target.
    for (auto& entry : _updates) {
        if (entry.target == target && !entry.removed) {
            entry.callback = std::move(callback);
            return;
        }
    }
    _updates.push_back({target, std::move(callback), false});
}

void Scheduler::unscheduleUpdate(void* target) {
    for (auto* entries : {&_updates, &_addedUpdates}) {
        for (auto& entry : *entries) {
            if (entry.target == target)
                entry.removed = true;
        }
    }
    if (!_updating)
        sweep();
}

unsigned int Scheduler::scheduleScriptFunc(unsigned int handler, float interval, bool paused) {
    unsigned int id = ++_nextScriptEntryId;
    _scriptEntries.push_back({id, handler, interval, 0.0f, paused, false});
    return id;
}

void Scheduler::unscheduleScriptEntry(unsigned int scheduleScriptEntryID) {
    // Only marks the entry; the next sweep erases it and releases its handler.
    for (auto& entry : _scriptEntries) {
        if (entry.id == scheduleScriptEntryID)
            entry.removed = true;
    }
}

void Scheduler::performFunctionInCocosThread(std::function<void()> function) {
    std::lock_guard<std::mutex> lock(_performMutex);
    _functionsToPerform.push_back(std::move(function));
}

void Scheduler::removeAllFunctionsToBePerformedInCocosThread() {
    std::lock_guard<std::mutex> lock(_performMutex);
    _functionsToPerform.clear();
}

void Scheduler::update(float dt) {
    // With a time scale of 2, a 0.016 s frame reaches every callback as 0.032.
    dt *= _timeScale;
    _updating = true;
    // Callbacks added during this frame join at its end, so _updates stays put meanwhile.
    for (UpdateEntry& entry : _updates) {
        if (!entry.removed)
            entry.callback(dt);
    }
    // Counted first, so entries a handler schedules now wait for the next frame. Indexing, and
    // copying handler and elapsed before the call, keep working if push_back reallocates the
    // vector.
    const size_t scriptCount = _scriptEntries.size();
    for (size_t i = 0; i < scriptCount; ++i) {
        ScriptEntry& entry = _scriptEntries[i];
        if (entry.removed || entry.paused)
            continue;
        entry.elapsed += dt;
        // Example: interval 0.5 with dt 0.2 accumulates 0.2, 0.4 and 0.6, fires with 0.6 and
        // restarts from zero, dropping the 0.1 overshoot; an interval of 0 fires each frame.
        if (entry.elapsed < entry.interval)
            continue;
        const float elapsed = entry.elapsed;
        const unsigned int handler = entry.handler;
        entry.elapsed = 0.0f;
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine())
            engine->executeSchedule(static_cast<int>(handler), elapsed);
    }
    _updating = false;
    sweep();
    // Entries unscheduled later in the same frame stay out.
    for (UpdateEntry& entry : _addedUpdates) {
        if (!entry.removed)
            _updates.push_back(std::move(entry));
    }
    _addedUpdates.clear();

    std::vector<std::function<void()>> functions;
    {
        std::lock_guard<std::mutex> lock(_performMutex);
        // Swapped out so the functions run without the lock held; any function they queue waits
        // for the next update.
        functions.swap(_functionsToPerform);
    }
    for (auto& function : functions)
        function();
}

void Scheduler::unscheduleAll() {
    for (auto* entries : {&_updates, &_addedUpdates}) {
        for (auto& entry : *entries)
            entry.removed = true;
    }
    for (auto& entry : _scriptEntries)
        entry.removed = true;
    if (!_updating)
        sweep();
    removeAllFunctionsToBePerformedInCocosThread();
}

void Scheduler::sweep() {
    _updates.erase(std::remove_if(_updates.begin(), _updates.end(),
                                  [](const UpdateEntry& e) { return e.removed; }),
                   _updates.end());
    // An unscheduled script function's handler goes with it.
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    for (const ScriptEntry& entry : _scriptEntries) {
        if (entry.removed && engine != nullptr)
            engine->removeScriptHandler(static_cast<int>(entry.handler));
    }
    _scriptEntries.erase(std::remove_if(_scriptEntries.begin(), _scriptEntries.end(),
                                        [](const ScriptEntry& e) { return e.removed; }),
                         _scriptEntries.end());
}

} // namespace cocos2d
