#pragma once

struct lua_State;

// The asset updater's classes in the engine's "cc" table: "cc.Manifest", "cc.AssetsManagerEx",
// "cc.EventAssetsManagerEx" and "cc.EventListenerAssetsManagerEx".
int register_all_cocos2dx_extension(lua_State* L);
