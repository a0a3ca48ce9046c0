/*
 * Adds hand-written bindings beside the generated ones: a replacement tolua.cast, Director's
 * endToLua, and Scheduler's scheduling of Lua functions. register_all_cocos2dx_manual installs
 * these, then runs the registration hooks for this stage.
 */
#include "lua_cocos2dx_auto.hpp"

#include "LuaRegistrationHooks.h"
#include "cocos2d.h"
#include "engine_binding.h"

using namespace cocos2d;
using namespace luabinding;
using engine_binding::engineClass;

namespace {

const BoundClass kDirector = engineClass("Director");
const BoundClass kScheduler = engineClass("Scheduler");

// tolua.cast(object, name): the name goes through the cast map first.
int tolua_bnd_cast(lua_State* L) {
    // Anything other than userdata in the first slot, or a missing name, yields nil instead of an
    // error.
    void* object = lua_isuserdata(L, 1) ? tolua_tousertype(L, 1, nullptr) : nullptr;
    const char* requested = lua_tostring(L, 2);
    if (object == nullptr || requested == nullptr) {
        lua_pushnil(L);
        return 1;
    }
    const char* castName = requested;
    // g_typeCast can replace the requested name; a name not in the map is used as given.
    auto mapped = g_typeCast.find(requested);
    if (mapped != g_typeCast.end())
        castName = mapped->second.c_str();
    // A cast is only made to a name that has a registered metatable; the lookup is popped so only
    // the result stays on the stack.
    luaL_getmetatable(L, castName);
    const bool known = lua_istable(L, -1);
    lua_pop(L, 1);
    if (known)
        tolua_pushusertype(L, object, castName);
    else
        lua_pushnil(L);
    return 1;
}

int lua_cocos2dx_Director_endToLua(lua_State* L) {
    return bind(L, kDirector, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        call.object<Director>()->end();
        return call.returnNothing();
    });
}

int lua_cocos2dx_Scheduler_scheduleScriptFunc(lua_State* L) {
    return bind(L, kScheduler, __func__, [L](Call& call) {
        if (call.count() != 3)
            return call.wrongCount(3);
        tolua_Error err;
        double interval = 0;
        bool paused = false;
        if (!toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &err) ||
            !luaval_to_number(L, 3, &interval) || !luaval_to_boolean(L, 4, &paused))
            return call.invalidArguments();
        // The reference is taken only after all three checks pass. Its id is passed as the
        // handler, and the returned entry id is the number unscheduleScriptEntry later takes.
        const int handler = toluafix_ref_function(L, 2, 0);
        // The interval is read as a double and narrowed to float for the scheduler.
        return call.returnNumber(call.object<Scheduler>()->scheduleScriptFunc(
            static_cast<unsigned int>(handler), static_cast<float>(interval), paused));
    });
}

int lua_cocos2dx_Scheduler_unscheduleScriptEntry(lua_State* L) {
    return bind(L, kScheduler, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        unsigned int id = 0;
        if (!luaval_to_uint32(L, 2, &id))
            return call.invalidArguments();
        call.object<Scheduler>()->unscheduleScriptEntry(id);
        return call.returnNothing();
    });
}

} // namespace

int register_all_cocos2dx_manual(lua_State* L) {
    // tolua.cast is replaced only when the global tolua is a table; the pop removes whatever
    // lua_getglobal pushed, table or nil.
    lua_getglobal(L, "tolua");
    if (lua_istable(L, -1)) {
        lua_pushcfunction(L, tolua_bnd_cast);
        lua_setfield(L, -2, "cast");
    }
    lua_pop(L, 1);

    addMethods(L, kDirector.luaName(), {{"endToLua", lua_cocos2dx_Director_endToLua}});
    addMethods(L, kScheduler.luaName(),
               {{"scheduleScriptFunc", lua_cocos2dx_Scheduler_scheduleScriptFunc},
                {"unscheduleScriptEntry", lua_cocos2dx_Scheduler_unscheduleScriptEntry}});
    // Runs last, after tolua.cast and the added methods are in place.
    runLuaRegistrations(LuaRegistrationHook::Cocos2dxManual, L);
    return 0;
}
