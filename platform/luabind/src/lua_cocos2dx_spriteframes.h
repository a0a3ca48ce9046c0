#pragma once

struct lua_State;

// The sprite-frame classes, inside the "cc" module while register_all_cocos2dx builds it.
void register_cocos2dx_spriteframes(lua_State* L);
