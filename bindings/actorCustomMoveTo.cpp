/*
 * Exposes ActorMoveTo to Lua as an action whose base is cc.ActionInterval. new makes one with no
 * arguments, and create makes one from a duration, an end point and a handler function.
 */
#include "lua_actorCustomMoveTo.h"

#include "ActorMoveTo.h"
#include "LuaBindingSupport.h"

#include <cmath>

using namespace luabinding;

namespace {

const BoundClass kActorMoveTo = clientClass("actorCustomMoveTo", "ActorMoveTo");

int lua_mmorpg_actorCustomMoveTo_ActorMoveTo_constructor(lua_State* L) {
    return bind(L, kActorMoveTo, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnObject(ActorMoveTo::create(), kActorMoveTo.luaName());
    });
}

int lua_mmorpg_actorCustomMoveTo_ActorMoveTo_create(lua_State* L) {
    return bind(L, kActorMoveTo, __func__, [L](Call& call) {
        // The arguments sit at stack indices 2 to 4: the duration, the end point as a Vec2, then
        // the handler function.
        if (call.count() != 3)
            return call.wrongStaticCount(3);
        double duration = 0;
        cocos2d::Vec2 end;
        if (!luaval_to_number(L, 2, &duration) || !luaval_to_vec2(L, 3, &end))
            return call.invalidArguments();
        // The check runs after narrowing to float, so a duration of -0.5 or NaN returns nil while
        // 0 is accepted.
        const float seconds = static_cast<float>(duration);
        // No handler id is made for an action that cannot be.
        if (!std::isfinite(seconds) || seconds < 0.0f) {
            lua_pushnil(L);
            return call.returnValues(1);
        }
        // Only once the duration is valid is the function at index 4 turned into a handler id and
        // handed to the action.
        const int handler = toluafix_ref_function(L, 4, 0);
        return call.returnObject(ActorMoveTo::create(end, handler, seconds),
                                 kActorMoveTo.luaName());
    });
}

} // namespace

int lua_register_ActorMoveTo(lua_State* L) {
    registerClass<ActorMoveTo>(
        L, kActorMoveTo, "cc.ActionInterval",
        {{"new", lua_mmorpg_actorCustomMoveTo_ActorMoveTo_constructor, MethodKind::Static},
         {"create", lua_mmorpg_actorCustomMoveTo_ActorMoveTo_create, MethodKind::Static}});
    return 1;
}
