#include "LuaBindingSupport.h"

#include <cmath>
#include <cstdio>

namespace luabinding {

int Result::finish(lua_State* L) const {
    switch (_kind) {
    case Kind::Values:
        return _a;
    case Kind::Self:
        lua_settop(L, 1);
        return 1;
    case Kind::WrongCount:
        return luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d \n", _name, _a,
                          _b);
    case Kind::WrongCountStatic:
        return luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d\n ", _name, _a,
                          _b);
    case Kind::InvalidArguments: {
        char message[256];
        std::snprintf(message, sizeof message, "invalid arguments in function '%s'", _name);
        tolua_error(L, message, nullptr);
        return 0;
    }
    }
    return 0;
}

int32_t truncateToInt32(double value) {
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18)
        return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(value)));
}

void beginGlobalBlock(lua_State* L) {
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
}

void endGlobalBlock(lua_State* L) {
    tolua_endmodule(L);
}

} // namespace luabinding
