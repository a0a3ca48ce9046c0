#pragma once

#include "LuaBinding.h"

namespace engine_binding {

// A class in the engine's "cc" table: usertype "cc.<name>", binding names
// "lua_cocos2dx_<name>_<method>".
inline luabinding::BoundClass engineClass(const char* name) {
    return luabinding::BoundClass(std::string("cc.") + name, name,
                                  std::string("lua_cocos2dx_") + name + "_");
}

} // namespace engine_binding
