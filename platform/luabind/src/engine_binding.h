#pragma once

#include "LuaBinding.h"

#include <vector>

namespace engine_binding {

// A class in the engine's "cc" table: usertype "cc.<name>", binding names
// "lua_cocos2dx_<name>_<method>".
inline luabinding::BoundClass engineClass(const char* name) {
    return luabinding::BoundClass(std::string("cc.") + name, name,
                                  std::string("lua_cocos2dx_") + name + "_");
}

// The objects of a Lua array at a positive index, all of one Lua type; false when an element is
// nil or of another type.
template <class T>
bool arrayToObjects(lua_State* L, int index, const char* luaName, std::vector<T*>& objects) {
    if (!lua_istable(L, index))
        return false;
    const int size = static_cast<int>(lua_objlen(L, index));
    for (int i = 1; i <= size; ++i) {
        lua_rawgeti(L, index, i);
        T* object = nullptr;
        const bool ok =
            luaval_to_object<T>(L, lua_gettop(L), luaName, &object) && object != nullptr;
        lua_pop(L, 1);
        if (!ok)
            return false;
        objects.push_back(object);
    }
    return true;
}

} // namespace engine_binding
