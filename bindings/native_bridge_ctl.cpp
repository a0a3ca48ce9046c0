/*
 * Exposes the NativeBridgeCtl singleton to Lua as the class NativeBridgeCtl in the
 * native_bridge_ctl module. Every wrapper goes through bind with the shared kBridge descriptor and
 * tests the argument count before anything else. It then converts each argument from its stack
 * slot, calls the matching C++ method on the object behind self, and finishes with returnSelf.
 * Self sits at index 1, so the first script argument is always at index 2. Inst is the one static
 * entry, and lua_register_NativeBridgeCtl installs all five names in one table.
 */
#include "lua_native_bridge_ctl.h"

#include "CCNode.h"
#include "LuaBindingSupport.h"
#include "NativeBridgeCtl.h"

#include <string>

using namespace luabinding;

namespace {

// One descriptor is shared by every wrapper below and by the registration, so the handle Inst
// returns carries the same Lua name as the registered class.
const BoundClass kBridge = clientClass("native_bridge_ctl", "NativeBridgeCtl");

int lua_mmorpg_native_bridge_ctl_NativeBridgeCtl_removeSelectorsInGroup(lua_State* L) {
    return bind(L, kBridge, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        std::string group;
        // Index 2 is the first argument after self. A value that does not convert to a string is
        // reported as invalid arguments, not as a wrong count, because the count already matched.
        if (!luaval_to_std_string(L, 2, &group))
            return call.invalidArguments();
        call.object<NativeBridgeCtl>()->removeSelectorsInGroup(group);
        return call.returnSelf();
    });
}

int lua_mmorpg_native_bridge_ctl_NativeBridgeCtl_sendMessage2Native(lua_State* L) {
    return bind(L, kBridge, __func__, [L](Call& call) {
        if (call.count() != 2)
            return call.wrongCount(2);
        std::string first;
        std::string second;
        if (!luaval_to_std_string(L, 2, &first) || !luaval_to_std_string(L, 3, &second))
            return call.invalidArguments();
        call.object<NativeBridgeCtl>()->sendMessage2Native(first, second);
        return call.returnSelf();
    });
}

int lua_mmorpg_native_bridge_ctl_NativeBridgeCtl_addNativeSelector(lua_State* L) {
    return bind(L, kBridge, __func__, [L](Call& call) {
        // All four arguments must be present even though only three are read: group at 2, name at
        // 3 and the node at 5.
        if (call.count() != 4)
            return call.wrongCount(4);
        std::string group;
        std::string name;
        if (!luaval_to_std_string(L, 2, &group) || !luaval_to_std_string(L, 3, &name) ||
            !luaval_is_usertype(L, 5, "cc.Node", 0))
            return call.invalidArguments();
        // The function (argument 4) is not tested and no handler id is made for it.
        auto* node = static_cast<cocos2d::Node*>(tolua_tousertype(L, 5, nullptr));
        call.object<NativeBridgeCtl>()->addNativeSelector(group, name, node);
        return call.returnSelf();
    });
}

int lua_mmorpg_native_bridge_ctl_NativeBridgeCtl_printSelectorList(lua_State* L) {
    return bind(L, kBridge, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        call.object<NativeBridgeCtl>()->printSelectorList();
        return call.returnSelf();
    });
}

// Static entry called with a dot, so there is no self. A nonzero count is reported with the static
// form of the count error, and the singleton is pushed under the class's Lua name.
int lua_mmorpg_native_bridge_ctl_NativeBridgeCtl_Inst(lua_State* L) {
    return bind(L, kBridge, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongStaticCount(0);
        return call.returnObject(NativeBridgeCtl::Inst(), kBridge.luaName());
    });
}

} // namespace

// No base class name is given. Inst is the only entry marked static; the other four are instance
// methods and expect self at index 1.
int lua_register_NativeBridgeCtl(lua_State* L) {
    registerClass<NativeBridgeCtl>(
        L, kBridge, "",
        {{"removeSelectorsInGroup",
          lua_mmorpg_native_bridge_ctl_NativeBridgeCtl_removeSelectorsInGroup},
         {"sendMessage2Native", lua_mmorpg_native_bridge_ctl_NativeBridgeCtl_sendMessage2Native},
         {"addNativeSelector", lua_mmorpg_native_bridge_ctl_NativeBridgeCtl_addNativeSelector},
         {"printSelectorList", lua_mmorpg_native_bridge_ctl_NativeBridgeCtl_printSelectorList},
         {"Inst", lua_mmorpg_native_bridge_ctl_NativeBridgeCtl_Inst, MethodKind::Static}});
    return 1;
}
