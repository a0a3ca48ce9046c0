#pragma once

struct lua_State;

// The Lua module tools_ui: CustomTexture2D, then UnderLineComponent.
int lua_register_CustomTexture2D(lua_State* L);
int lua_register_UnderLineComponent(lua_State* L);
