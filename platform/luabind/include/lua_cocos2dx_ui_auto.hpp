#pragma once

struct lua_State;

// The engine's widget classes in the Lua module "ccui".
int register_all_cocos2dx_ui(lua_State* L);
