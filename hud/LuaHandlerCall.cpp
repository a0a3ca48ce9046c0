/*
 * Thin wrappers over the cocos2d-x Lua engine for handler ids: they call a handler's function with
 * float arguments, release an id, or take a second reference to the same function.
 */
#include "LuaHandlerCall.h"

#include "CCLuaEngine.h"
#include "tolua_fix.h"

using cocos2d::LuaEngine;
using cocos2d::LuaStack;

void callLuaHandler(int handler, std::initializer_list<float> arguments) {
    LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
    lua_State* L = stack->getLuaState();
    // The saved height is restored on every path, whether or not the handler resolved to a
    // function and whatever the call left behind.
    const int top = lua_gettop(L);
    if (stack->pushFunctionByHandler(handler)) {
        for (float argument : arguments)
            stack->pushFloat(argument);
        stack->executeFunction(static_cast<int>(arguments.size()));
    }
    lua_settop(L, top);
}

void releaseLuaHandler(int handler) {
    LuaEngine::getInstance()->removeScriptHandler(handler);
}

int copyLuaHandler(int handler) {
    lua_State* L = LuaEngine::getInstance()->getLuaStack()->getLuaState();
    toluafix_get_function_by_refid(L, handler);
    // The function pushed by the lookup gets a fresh reference id, and the pop below removes it
    // from the stack again.
    const int copy = toluafix_ref_function(L, -1, 0);
    lua_pop(L, 1);
    return copy;
}
