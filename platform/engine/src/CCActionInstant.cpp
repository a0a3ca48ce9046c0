/*
 * Instant actions apply update(1) on their first step and are done at once. CallFunc runs its
 * stored function on that update, passing the action's target.
 */
#include "CCActionInstant.h"

namespace cocos2d {

void ActionInstant::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    _done = false;
}

void ActionInstant::step(float dt) {
    (void)dt;
    update(1.0f);
    _done = true;
}

CallFunc* CallFunc::create(const std::function<void()>& function) {
    if (!function)
        return createWithTarget(nullptr);
    // A plain function is adapted to the target-taking form; an empty one gives a CallFunc whose
    // update does nothing.
    return createWithTarget([function](Node*) { function(); });
}

CallFunc* CallFunc::createWithTarget(const std::function<void(Node*)>& function) {
    auto* call = new CallFunc();
    call->_function = function;
    call->autorelease();
    return call;
}

CallFunc* CallFunc::clone() const {
    return createWithTarget(_function);
}

void CallFunc::update(float time) {
    (void)time;
    if (_function)
        _function(_target);
}

} // namespace cocos2d
