#pragma once

struct lua_State;

// cc.Node, cc.Sprite, cc.Camera and cc.DrawNode, inside the "cc" module while
// register_all_cocos2dx builds it.
void register_cocos2dx_nodes(lua_State* L);
