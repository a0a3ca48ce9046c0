#pragma once

struct lua_State;

// The optional modules: LuaSocket with its Lua modules, "lfs" and "cjson", as preloads.
int lua_module_register(lua_State* L);
