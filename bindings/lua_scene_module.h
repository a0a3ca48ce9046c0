#pragma once

struct lua_State;

// The Lua module "scene_module": the chunk scene, the map-data classes, the path finder and the
// path-request manager as global classes. Opens the global table itself; returns 1.
int register_all_mmorpg_scene_module(lua_State* L);
