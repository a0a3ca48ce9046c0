#pragma once

// Small helpers shared by the engine's own Lua bindings.
#include "LuaBasicConversions.h"

#include <cstdio>
#include <typeinfo>

namespace engine_binding {

inline int wrongCount(lua_State* L, const char* luaName, int argc, int expected) {
    return luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d \n", luaName, argc,
                      expected);
}

inline int wrongCountStatic(lua_State* L, const char* luaName, int argc, int expected) {
    return luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d\n ", luaName, argc,
                      expected);
}

inline int invalidArguments(lua_State* L, const char* function) {
    char message[256];
    std::snprintf(message, sizeof message, "invalid arguments in function '%s'", function);
    tolua_error(L, message, nullptr);
    return 0;
}

inline int argc(lua_State* L) {
    return lua_gettop(L) - 1;
}

template <class T> T* self(lua_State* L) {
    return static_cast<T*>(tolua_tousertype(L, 1, nullptr));
}

// Returns the object itself, for methods without a result.
inline int returnSelf(lua_State* L) {
    lua_settop(L, 1);
    return 1;
}

// Registers a class inside the current module and records its names in both type maps.
template <class T>
void registerClass(lua_State* L, const char* shortName, const char* luaName, const char* base,
                   std::initializer_list<luaL_Reg> methods) {
    tolua_usertype(L, luaName);
    tolua_cclass(L, shortName, luaName, base, nullptr);
    tolua_beginmodule(L, shortName);
    for (const luaL_Reg& method : methods)
        tolua_function(L, method.name, method.func);
    tolua_endmodule(L);
    g_luaType[typeid(T).name()] = luaName;
    g_typeCast[shortName] = luaName;
}

} // namespace engine_binding
