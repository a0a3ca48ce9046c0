#pragma once

struct lua_State;

// The Lua module "tile_scene_manager": the global class tileSceneManager. Returns 1.
int lua_register_mmorpg_tile_scene_manager_tileSceneManager(lua_State* L);
