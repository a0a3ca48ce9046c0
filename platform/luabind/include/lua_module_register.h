#pragma once

struct lua_State;

// The optional modules: network (LuaSocket with its Lua modules, "lfs" and "cjson", as
// preloads), ui ("ccui") and extension.
int lua_module_register(lua_State* L);
