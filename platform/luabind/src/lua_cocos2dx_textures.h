#pragma once

struct lua_State;

// cc.Texture2D, cc.TextureCache, cc.GLProgram, cc.GLProgramState and cc.utils, inside the "cc"
// module while register_all_cocos2dx builds it.
void register_cocos2dx_textures(lua_State* L);
