/*
 * Makes autoreleased ActorMoveTo actions that own a Lua handler id, and each step reports the
 * interpolated position to that handler. startWithTarget records the start point and delta. update
 * then moves the start point by any drift since its last report before interpolating.
 */
#include "ActorMoveTo.h"

#include "CCNode.h"
#include "LuaHandlerCall.h"

#include <cmath>

using namespace cocos2d;

ActorMoveTo* ActorMoveTo::create(const Vec2& endPosition, int handler, float duration) {
    if (!std::isfinite(duration))
        return nullptr;
    auto* action = new ActorMoveTo();
    if (!action->initWithDuration(duration)) {
        delete action;
        return nullptr;
    }
    action->_endPosition = endPosition;
    action->_luaHandler = handler;
    action->autorelease();
    return action;
}

ActorMoveTo* ActorMoveTo::create() {
    auto* action = new ActorMoveTo();
    action->autorelease();
    return action;
}

ActorMoveTo::~ActorMoveTo() {
    if (_luaHandler > 0)
        releaseLuaHandler(_luaHandler);
}

ActorMoveTo* ActorMoveTo::clone() const {
    // The clone gets its own id, so each destructor releases only its own.
    const int handler = _luaHandler > 0 ? copyLuaHandler(_luaHandler) : 0;
    ActorMoveTo* copy = create(_endPosition, handler, getDuration());
    // A failed create leaves the copied id with no owner, so it is released here.
    if (copy == nullptr && handler > 0)
        releaseLuaHandler(handler);
    return copy;
}

void ActorMoveTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    const Vec2& position = target->getPosition();
    _delta = _endPosition - position;
    _startPosition = _previousPosition = position;
}

void ActorMoveTo::update(float t) {
    if (_target == nullptr)
        return;
    // For example, if the start is (0,0), the last report was (10,0) and the target is now at
    // (15,0), the start becomes (5,0).
    _startPosition = _startPosition + (_target->getPosition() - _previousPosition);
    const Vec2 position = _startPosition + _delta * t;
    if (_luaHandler > 0)
        callLuaHandler(_luaHandler, {position.x, position.y});
    // Records what was reported, not what the handler did, so the next step's drift counts only
    // outside moves.
    _previousPosition = position;
}
