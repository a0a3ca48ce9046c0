#pragma once

struct lua_State;

// The Lua class gameEnviroment.
int lua_register_gameEnviroment(lua_State* L);
