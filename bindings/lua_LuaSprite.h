#pragma once

struct lua_State;

// LuaSprite's hand-written binding: argument counts tested, arguments read without type tests.
int lua_register_LuaSprite(lua_State* L);
