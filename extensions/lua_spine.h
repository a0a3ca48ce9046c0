#pragma once

struct lua_State;

// Opens the Lua module "spine": the classes spine.SkeletonRenderer and spine.SkeletonAnimation.
int tolua_spine_open(lua_State* L);
