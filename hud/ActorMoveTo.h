#pragma once

#include "CCActionInterval.h"

// An interval action that moves nothing itself: each step it hands a Lua function the position
// a straight move to the end would give its target, and the function moves the target. Moves
// that others make to the target shift the rest of the path.
class ActorMoveTo : public cocos2d::ActionInterval {
public:
    // Autoreleased; null for a negative or non-finite duration. handler: a Lua handler id, 0
    // for none.
    static ActorMoveTo* create(const cocos2d::Vec2& endPosition, int handler, float duration);
    // No duration, end (0, 0), no handler; autoreleased.
    static ActorMoveTo* create();
    // Releases the handler id without calling it.
    ~ActorMoveTo() override;

    // The same duration and end, with its own handler id for the same function.
    ActorMoveTo* clone() const override;
    void startWithTarget(cocos2d::Node* target) override;
    void update(float t) override;

    const cocos2d::Vec2& getEndPosition() const { return _endPosition; }
    int getLuaHandler() const { return _luaHandler; }

private:
    ActorMoveTo() = default;

    cocos2d::Vec2 _delta;
    cocos2d::Vec2 _startPosition;
    cocos2d::Vec2 _previousPosition;
    cocos2d::Vec2 _endPosition;
    int _luaHandler = 0;
};
