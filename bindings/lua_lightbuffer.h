#pragma once

struct lua_State;

// The Lua class "LightBuffer".
int lua_register_LightBuffer(lua_State* L);
