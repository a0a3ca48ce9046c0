#pragma once

struct lua_State;

// The global Lua functions Encode6BitBuf, Decode6BitBuf, urlencode, get_str_MD5 and disableIME.
int register_mmorpg_global_functions(lua_State* L);
