#pragma once

#include "CCAction.h"

#include <functional>

namespace cocos2d {

// An action done in one step.
class ActionInstant : public FiniteTimeAction {
public:
    ActionInstant* clone() const override { return nullptr; }
    ActionInstant* reverse() const override { return nullptr; }

    bool isDone() const override { return _done; }
    void startWithTarget(Node* target) override;
    void step(float dt) override;

private:
    bool _done = false;
};

// Calls a function once.
class CallFunc : public ActionInstant {
public:
    static CallFunc* create(const std::function<void()>& function);
    // The function receives the node the action runs on.
    static CallFunc* createWithTarget(const std::function<void(Node*)>& function);

    CallFunc* clone() const override;
    CallFunc* reverse() const override { return clone(); }
    void update(float time) override;

private:
    CallFunc() = default;

    std::function<void(Node*)> _function;
};

} // namespace cocos2d
