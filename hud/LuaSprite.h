#pragma once

#include "CCSprite.h"

// A sprite that calls a Lua function once, when the engine destroys it. Its blend function
// stays as it is when its texture changes.
class LuaSprite : public cocos2d::Sprite {
public:
    // Initialised and autoreleased; null when init fails.
    static LuaSprite* create();
    // Cut off from Lua first, then the handler runs (the Lua stack kept as found), then its id
    // is released.
    ~LuaSprite() override;

    int getLuaHandler() const { return _luaHandler; }
    // Replaces the id without releasing the previous one.
    void setLuaHandler(int handler) { _luaHandler = handler; }
    // Releases the id (also 0) without calling it.
    void cleanupLuaHandler();

protected:
    void updateBlendFunc() override {}

private:
    LuaSprite() = default;

    int _luaHandler = 0;
};
