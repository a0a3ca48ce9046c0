#pragma once

// Adds the Lua bindings of the engine build's additions to the registration hooks of the Lua
// binding library, so that every Lua state built afterwards has them. Run it before the first
// state is built; running it again changes nothing.
void install_cocos2dx_lua_additions();
