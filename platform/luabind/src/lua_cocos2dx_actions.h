#pragma once

struct lua_State;

// The action classes, inside the "cc" module while register_all_cocos2dx builds it.
void register_cocos2dx_actions(lua_State* L);
