#pragma once

#include "CCRef.h"

namespace cocos2d {

class Node;

// Something done to a node over time, stepped by the action manager once per frame.
class Action : public Ref {
public:
    static const int INVALID_TAG = -1;

    // A fresh, autoreleased copy that has not started, or null when the action cannot be copied.
    virtual Action* clone() const { return nullptr; }
    // An autoreleased action that undoes this one, or null when there is none.
    virtual Action* reverse() const { return nullptr; }

    virtual bool isDone() const { return true; }
    virtual void startWithTarget(Node* target) { _target = _originalTarget = target; }
    // Called when the action ends or is removed; the target is forgotten.
    virtual void stop() { _target = nullptr; }
    // dt: seconds since the last frame.
    virtual void step(float dt) { (void)dt; }
    // time: progress from 0 to 1.
    virtual void update(float time) { (void)time; }

    Node* getTarget() const { return _target; }
    Node* getOriginalTarget() const { return _originalTarget; }
    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }

protected:
    Action() = default;

    Node* _target = nullptr;
    Node* _originalTarget = nullptr;
    int _tag = INVALID_TAG;
};

// An action with a length in seconds.
class FiniteTimeAction : public Action {
public:
    FiniteTimeAction* clone() const override { return nullptr; }
    FiniteTimeAction* reverse() const override { return nullptr; }

    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }

protected:
    float _duration = 0.0f;
};

} // namespace cocos2d
