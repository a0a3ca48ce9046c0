#pragma once

#include "CCAction.h"
#include "CCGeometry.h"

#include <cstdint>
#include <vector>

namespace cocos2d {

// An action that runs for its duration; the first frame after its start counts as time 0.
class ActionInterval : public FiniteTimeAction {
public:
    ActionInterval* clone() const override { return nullptr; }
    ActionInterval* reverse() const override { return nullptr; }

    // False for a negative or NaN duration.
    bool initWithDuration(float d);
    bool isDone() const override { return _elapsed >= _duration; }
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    float getElapsed() const { return static_cast<float>(_elapsed); }

protected:
    // Moves the elapsed time on by one frame.
    void advance(float dt);
    // Elapsed time over duration, within [0, 1].
    float progress() const;

    double _elapsed = 0.0;
    bool _firstTick = true;
};

// Runs its actions one after another.
class Sequence : public ActionInterval {
public:
    // Null for an empty list or one that holds null.
    static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
    static Sequence* createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);
    ~Sequence() override;

    Sequence* clone() const override;
    Sequence* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float time) override;

private:
    Sequence() = default;

    std::vector<FiniteTimeAction*> _actions;
    // Start of each action, in seconds from the start of the sequence.
    std::vector<double> _starts;
    size_t _current = 0;
    bool _currentStarted = false;
};

// Restarts its action each time it ends, for ever.
class RepeatForever : public ActionInterval {
public:
    // Null for null.
    static RepeatForever* create(ActionInterval* action);
    ~RepeatForever() override;

    RepeatForever* clone() const override;
    RepeatForever* reverse() const override;
    bool isDone() const override { return false; }
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;

    ActionInterval* getInnerAction() const { return _inner; }

private:
    RepeatForever() = default;

    ActionInterval* _inner = nullptr;
};

// Waits.
class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float duration);

    DelayTime* clone() const override;
    DelayTime* reverse() const override;

private:
    DelayTime() = default;
};

// Moves its target by an offset. Moves that others make to the target meanwhile are kept.
class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, const Vec2& delta);

    MoveBy* clone() const override;
    MoveBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    MoveBy() = default;

    Vec2 _delta;
    Vec2 _start;
    Vec2 _previous;
};

// Moves its target to a position. It has no reverse.
class MoveTo : public MoveBy {
public:
    static MoveTo* create(float duration, const Vec2& position);

    MoveTo* clone() const override;
    MoveTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;

private:
    MoveTo() = default;

    Vec2 _end;
};

// Shakes its target around its start position, at most strength x and y away from it, and
// puts it back when done or stopped. Moves that others make to the target meanwhile are kept.
class ActionShake : public ActionInterval {
public:
    ActionShake();

    static ActionShake* create(float duration, float strength);
    static ActionShake* create(float duration, float strengthX, float strengthY);
    // False for a negative or NaN duration or a strength that is not finite.
    bool initWithDuration(float duration, float strengthX, float strengthY);

    ActionShake* clone() const override;
    ActionShake* reverse() const override { return clone(); }
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float time) override;

private:
    // A number in [-1, 1].
    float nextUnit();
    // The start position, moved by what others did to the target since the last step.
    void followTarget();

    Vec2 _strength;
    Vec2 _start;
    Vec2 _previous;
    uint32_t _random;
};

} // namespace cocos2d
