/*
 * Steps timed actions and runs a flat list of action entries. An ActionInterval turns elapsed time
 * into a progress fraction clamped to 0..1 and passes it to update. The manager retains each
 * action it is given, steps the unpaused ones each frame, then stops and releases the finished
 * ones. Entries that were emptied are dropped after the loop.
 */
#include "CCAction.h"

#include <algorithm>

namespace cocos2d {

bool ActionInterval::initWithDuration(float d) {
    _duration = d;
    _elapsed = 0.0f;
    _firstTick = true;
    return true;
}

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    _elapsed = 0.0f;
    _firstTick = true;
}

// The first step after a start counts as time zero and ignores dt, so update(0) always comes
// first; later steps add dt.
void ActionInterval::step(float dt) {
    if (_firstTick) {
        _firstTick = false;
        _elapsed = 0.0f;
    } else {
        _elapsed += dt;
    }
    // A zero or negative duration jumps straight to 1 without dividing; 0.5 s elapsed of 2 s gives
    // 0.25.
    float progress = _duration > 0.0f ? _elapsed / _duration : 1.0f;
    update(std::max(0.0f, std::min(1.0f, progress)));
}

ActionManager::~ActionManager() {
    for (const Entry& entry : _entries) {
        if (entry.action != nullptr)
            entry.action->release();
    }
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    action->retain();
    _entries.push_back({action, target, paused});
    action->startWithTarget(target);
}

void ActionManager::removeAction(Action* action) {
    for (Entry& entry : _entries) {
        if (entry.action == action) {
            entry.action = nullptr;
            action->release();
        }
    }
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    for (Entry& entry : _entries) {
        if (entry.target == target && entry.action != nullptr) {
            Action* action = entry.action;
            entry.action = nullptr;
            action->release();
        }
    }
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    return static_cast<size_t>(std::count_if(_entries.begin(), _entries.end(), [&](const Entry& e) {
        return e.target == target && e.action != nullptr;
    }));
}

void ActionManager::update(float dt) {
    // Actions added while stepping start at the next frame.
    const size_t count = _entries.size();
    for (size_t i = 0; i < count; ++i) {
        Action* action = _entries[i].action;
        if (action == nullptr || _entries[i].paused)
            continue;
        // Held across step so that an action removed during its own step is not destroyed before
        // isDone is asked.
        action->retain();
        action->step(dt);
        // An action removed during its own step has a null slot here and was already released.
        if (_entries[i].action == action && action->isDone()) {
            action->stop();
            _entries[i].action = nullptr;
            action->release();
        }
        action->release();
    }
    _entries.erase(std::remove_if(_entries.begin(), _entries.end(),
                                  [](const Entry& e) { return e.action == nullptr; }),
                   _entries.end());
}

} // namespace cocos2d
