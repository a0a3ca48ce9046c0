#include "CCScheduler.h"

#include "CCScriptSupport.h"

#include <algorithm>

namespace cocos2d {

Scheduler::~Scheduler() = default;

void Scheduler::scheduleUpdate(void* target, UpdateCallback callback) {
    for (auto& entry : _updates) {
        if (entry.target == target && !entry.removed) {
            entry.callback = std::move(callback);
            return;
        }
    }
    _updates.push_back({target, std::move(callback), false});
}

void Scheduler::unscheduleUpdate(void* target) {
    for (auto& entry : _updates) {
        if (entry.target == target)
            entry.removed = true;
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
    _updating = true;
    // Entries added during this frame start at the next one.
    const size_t updateCount = _updates.size();
    for (size_t i = 0; i < updateCount; ++i) {
        if (!_updates[i].removed) {
            UpdateCallback callback = _updates[i].callback;
            callback(dt);
        }
    }
    const size_t scriptCount = _scriptEntries.size();
    for (size_t i = 0; i < scriptCount; ++i) {
        ScriptEntry& entry = _scriptEntries[i];
        if (entry.removed || entry.paused)
            continue;
        entry.elapsed += dt;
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

    std::vector<std::function<void()>> functions;
    {
        std::lock_guard<std::mutex> lock(_performMutex);
        functions.swap(_functionsToPerform);
    }
    for (auto& function : functions)
        function();
}

void Scheduler::unscheduleAll() {
    for (auto& entry : _updates)
        entry.removed = true;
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
