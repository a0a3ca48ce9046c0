#include "lua_cocos2dx_auto.hpp"

// Entry points of engine modules this build does not carry; the state build keeps their place.
int tolua_opengl_open(lua_State*) {
    return 0;
}
int register_all_cocos2dx_module_manual(lua_State*) {
    return 0;
}
int register_all_cocos2dx_math_manual(lua_State*) {
    return 0;
}
int register_all_cocos2dx_experimental(lua_State*) {
    return 0;
}
int register_all_cocos2dx_experimental_manual(lua_State*) {
    return 0;
}
int register_glnode_manual(lua_State*) {
    return 0;
}
int register_all_cocos2dx_deprecated(lua_State*) {
    return 0;
}
int register_all_cocos2dx_manual_deprecated(lua_State*) {
    return 0;
}
