#include "LuaBindingSupport.h"

#include <cmath>
#include <string>

namespace luabinding {

BoundClass clientClass(const char* module, const char* className) {
    return BoundClass(className, className,
                      std::string("lua_mmorpg_") + module + "_" + className + "_");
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
