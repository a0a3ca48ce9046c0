#pragma once

struct lua_State;

// The Lua class Win32BridgeCtl.
int lua_register_Win32BridgeCtl(lua_State* L);
