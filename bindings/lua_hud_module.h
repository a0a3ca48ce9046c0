#pragma once

struct lua_State;

// The Lua module hud_module: LabelBatchString, then LabelBatchNode.
int lua_register_LabelBatchString(lua_State* L);
int lua_register_LabelBatchNode(lua_State* L);
