#pragma once

// The object of an instance method, tested: a live object of the class or one derived from it.
// An object that was destroyed (its handle cut off) or a value of another type raises
// "invalid 'self' in function '<binding name>'" instead of reaching memory that is not one.
#include "LuaBinding.h"

namespace luabinding {

template <class T> T* checkedSelf(const Call& call) {
    tolua_Error failure;
    if (!tolua_isusertype(call.state(), 1, call.boundClass().luaName(), 0, &failure))
        return nullptr;
    return static_cast<T*>(tolua_tousertype(call.state(), 1, nullptr));
}

inline Reply invalidSelf(const Call& call) {
    return call.error(
        lua_pushfstring(call.state(), "invalid 'self' in function '%s'", call.bindingName()));
}

// Runs body(call, self) with a checked self, or raises the error above.
template <class T, class Body>
int bindMethod(lua_State* L, const BoundClass& boundClass, const char* bindingName, Body&& body) {
    return bind(L, boundClass, bindingName, [&](Call& call) {
        T* object = checkedSelf<T>(call);
        if (object == nullptr)
            return invalidSelf(call);
        return body(call, object);
    });
}

} // namespace luabinding
