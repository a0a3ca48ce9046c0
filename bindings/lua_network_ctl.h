#pragma once

struct lua_State;

// The Lua class "LuaNetworkController".
int lua_register_LuaNetworkController(lua_State* L);
