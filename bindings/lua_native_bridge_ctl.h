#pragma once

struct lua_State;

// The Lua class NativeBridgeCtl.
int lua_register_NativeBridgeCtl(lua_State* L);
