#pragma once

struct lua_State;

// The Lua classes "netMessage" and "netClient".
int lua_register_netMessage(lua_State* L);
int lua_register_netClient(lua_State* L);
