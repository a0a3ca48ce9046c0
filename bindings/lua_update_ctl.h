#pragma once

struct lua_State;

// The Lua class httpDownloader.
int lua_register_httpDownloader(lua_State* L);
