#pragma once

class LightBuffer;
struct lua_State;

// The Lua class "LightBuffer".
int lua_register_LightBuffer(lua_State* L);
// Pushes a reader as an engine object of type "LightBuffer", or nil.
void lua_push_LightBuffer(lua_State* L, LightBuffer* reader);
