#pragma once

struct lua_State;

// The event classes and the event dispatcher, inside the "cc" module while register_all_cocos2dx
// builds it.
void register_cocos2dx_events(lua_State* L);
