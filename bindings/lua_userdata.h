#pragma once

struct lua_State;

// The Lua class UserData.
int lua_register_UserData(lua_State* L);
