#pragma once

struct lua_State;

// The registrations that install_cocos2dx_lua_additions hands to the binding library's hooks.
int register_cocos2dx_additions(lua_State* L);
int register_cocos2dx_manual_additions(lua_State* L);
int register_assets_manager_ex_additions(lua_State* L);
// "ccexp.CustomView", the web view.
int register_custom_view(lua_State* L);
