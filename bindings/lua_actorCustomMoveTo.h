#pragma once

struct lua_State;

// The Lua module actorCustomMoveTo: ActorMoveTo.
int lua_register_ActorMoveTo(lua_State* L);
