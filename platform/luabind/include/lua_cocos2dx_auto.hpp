#pragma once

struct lua_State;

// The engine's Lua interface, registered in this order while a state is built.
int register_all_cocos2dx(lua_State* L);
int tolua_opengl_open(lua_State* L);
int register_all_cocos2dx_manual(lua_State* L);
int register_all_cocos2dx_module_manual(lua_State* L);
int register_all_cocos2dx_math_manual(lua_State* L);
int register_all_cocos2dx_experimental(lua_State* L);
int register_all_cocos2dx_experimental_manual(lua_State* L);
int register_glnode_manual(lua_State* L);
int register_all_cocos2dx_deprecated(lua_State* L);
int register_all_cocos2dx_manual_deprecated(lua_State* L);
