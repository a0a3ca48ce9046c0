#pragma once

#include "CCRef.h"

#include <vector>

namespace cocos2d {

class Node;

class Action : public Ref {
public:
    static const int INVALID_TAG = -1;

    virtual bool isDone() const { return true; }
    virtual void startWithTarget(Node* target) { _target = _originalTarget = target; }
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
    Node* _target = nullptr;
    Node* _originalTarget = nullptr;
    int _tag = INVALID_TAG;
};

class FiniteTimeAction : public Action {
public:
    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }

protected:
    float _duration = 0.0f;
};

class ActionInterval : public FiniteTimeAction {
public:
    bool initWithDuration(float d);
    bool isDone() const override { return _elapsed >= _duration; }
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    float getElapsed() const { return _elapsed; }

protected:
    float _elapsed = 0.0f;
    bool _firstTick = true;
};

// Steps the running actions of every node once per frame.
class ActionManager : public Ref {
public:
    ~ActionManager() override;

    void addAction(Action* action, Node* target, bool paused);
    void removeAction(Action* action);
    void removeAllActionsFromTarget(Node* target);
    size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    void update(float dt);

private:
    struct Entry {
        Action* action;
        Node* target;
        bool paused;
    };
    std::vector<Entry> _entries;
};

} // namespace cocos2d
