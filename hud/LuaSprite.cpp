/*
 * A Sprite that runs its Lua handler once from its destructor, after unregistering itself from the
 * Lua engine, then releases the handler's id. cleanupLuaHandler gives the id up without running
 * it.
 */
#include "LuaSprite.h"

#include "CCLuaEngine.h"
#include "LuaHandlerCall.h"

LuaSprite* LuaSprite::create() {
    auto* sprite = new LuaSprite();
    if (!sprite->init()) {
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

LuaSprite::~LuaSprite() {
    // An id of zero or below means nothing runs and nothing is released, which is how
    // cleanupLuaHandler disables the destructor call.
    if (_luaHandler <= 0)
        return;
    // Whatever the handler does, Lua can no longer reach this half-destroyed sprite.
    if (_luaID != 0) {
        cocos2d::LuaEngine::getInstance()->removeScriptObjectByObject(this);
        // Zeroed so that nothing later tries to unregister the sprite again.
        _luaID = 0;
    }
    callLuaHandler(_luaHandler, {});
    releaseLuaHandler(_luaHandler);
}

void LuaSprite::cleanupLuaHandler() {
    releaseLuaHandler(_luaHandler);
    _luaHandler = 0;
}
