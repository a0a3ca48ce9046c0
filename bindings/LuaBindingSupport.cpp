/*
 * Builds the client's BoundClass values and opens and closes registration blocks in Lua's global
 * table.
 */
#include "LuaBindingSupport.h"

#include <string>

namespace luabinding {

BoundClass clientClass(const char* module, const char* className) {
    // For ("hud_module", "LabelBatchNode") the prefix is "lua_mmorpg_hud_module_LabelBatchNode_".
    return BoundClass(className, className,
                      std::string("lua_mmorpg_") + module + "_" + className + "_");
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
