/*
 * Exposes LuaSprite to Lua as a class whose base is cc.Sprite, with two static makers and two
 * handler methods. The handler methods go through bindMethod, so a destroyed sprite or a value of
 * another type raises the invalid-self error before the sprite is touched.
 */
#include "lua_LuaSprite.h"

#include "CheckedSelf.h"
#include "LuaBindingSupport.h"
#include "LuaSprite.h"

using namespace luabinding;

namespace {

const BoundClass kLuaSprite = clientClass("LuaSprite", "LuaSprite");

int lua_mmorpg_LuaSprite_LuaSprite_constructor(lua_State* L) {
    return bind(L, kLuaSprite, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        // new takes no arguments and pushes the fresh sprite under this class's own Lua name.
        return call.returnObject(LuaSprite::create(), kLuaSprite.luaName());
    });
}

int lua_mmorpg_LuaSprite_LuaSprite_create(lua_State* L) {
    // create checks no argument count and pushes the same kind of sprite under the name cc.Sprite
    // instead.
    return bind(L, kLuaSprite, __func__,
                [](Call& call) { return call.returnObject(LuaSprite::create(), "cc.Sprite"); });
}

int lua_mmorpg_LuaSprite_LuaSprite_RegisterLuaHandler(lua_State* L) {
    return bindMethod<LuaSprite>(L, kLuaSprite, __func__, [L](Call& call, LuaSprite* sprite) {
        if (call.count() != 1)
            return call.wrongCount(1);
        // The function at stack index 2 is turned into a reference id by toluafix_ref_function,
        // and the sprite keeps that id.
        sprite->setLuaHandler(toluafix_ref_function(L, 2, 0));
        return call.returnSelf();
    });
}

int lua_mmorpg_LuaSprite_LuaSprite_CleanupLuaHandler(lua_State* L) {
    return bindMethod<LuaSprite>(L, kLuaSprite, __func__, [](Call& call, LuaSprite* sprite) {
        sprite->cleanupLuaHandler();
        return call.returnSelf();
    });
}

} // namespace

int lua_register_LuaSprite(lua_State* L) {
    registerClass<LuaSprite>(
        L, kLuaSprite, "cc.Sprite",
        {{"new", lua_mmorpg_LuaSprite_LuaSprite_constructor, MethodKind::Static},
         {"create", lua_mmorpg_LuaSprite_LuaSprite_create, MethodKind::Static},
         {"RegisterLuaHandler", lua_mmorpg_LuaSprite_LuaSprite_RegisterLuaHandler},
         {"CleanupLuaHandler", lua_mmorpg_LuaSprite_LuaSprite_CleanupLuaHandler}});
    return 1;
}
