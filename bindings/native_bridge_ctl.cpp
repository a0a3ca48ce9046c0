#include "lua_native_bridge_ctl.h"

#include "CCNode.h"
#include "LuaBindingSupport.h"
#include "NativeBridgeCtl.h"

#include <string>

using namespace luabinding;

namespace {

int lua_mmorpg_native_bridge_ctl_NativeBridgeCtl_removeSelectorsInGroup(lua_State* L) {
    return run(L, [L] {
        if (argumentCount(L) != 1)
            return Result::wrongCount("NativeBridgeCtl:removeSelectorsInGroup", argumentCount(L),
                                      1);
        std::string group;
        if (!luaval_to_std_string(L, 2, &group))
            return Result::invalidArguments(
                "lua_mmorpg_native_bridge_ctl_NativeBridgeCtl_removeSelectorsInGroup");
        self<NativeBridgeCtl>(L)->removeSelectorsInGroup(group);
        return Result::self();
    });
}

int lua_mmorpg_native_bridge_ctl_NativeBridgeCtl_sendMessage2Native(lua_State* L) {
    return run(L, [L] {
        if (argumentCount(L) != 2)
            return Result::wrongCount("NativeBridgeCtl:sendMessage2Native", argumentCount(L), 2);
        std::string first;
        std::string second;
        if (!luaval_to_std_string(L, 2, &first) || !luaval_to_std_string(L, 3, &second))
            return Result::invalidArguments(
                "lua_mmorpg_native_bridge_ctl_NativeBridgeCtl_sendMessage2Native");
        self<NativeBridgeCtl>(L)->sendMessage2Native(first, second);
        return Result::self();
    });
}

int lua_mmorpg_native_bridge_ctl_NativeBridgeCtl_addNativeSelector(lua_State* L) {
    return run(L, [L] {
        if (argumentCount(L) != 4)
            return Result::wrongCount("NativeBridgeCtl:addNativeSelector", argumentCount(L), 4);
        std::string group;
        std::string name;
        if (!luaval_to_std_string(L, 2, &group) || !luaval_to_std_string(L, 3, &name) ||
            !luaval_is_usertype(L, 5, "cc.Node", 0))
            return Result::invalidArguments(
                "lua_mmorpg_native_bridge_ctl_NativeBridgeCtl_addNativeSelector");
        // The function (argument 4) is not tested and no handler id is made for it.
        auto* node = static_cast<cocos2d::Node*>(tolua_tousertype(L, 5, nullptr));
        self<NativeBridgeCtl>(L)->addNativeSelector(group, name, node);
        return Result::self();
    });
}

int lua_mmorpg_native_bridge_ctl_NativeBridgeCtl_printSelectorList(lua_State* L) {
    return run(L, [L] {
        if (argumentCount(L) != 0)
            return Result::wrongCount("NativeBridgeCtl:printSelectorList", argumentCount(L), 0);
        self<NativeBridgeCtl>(L)->printSelectorList();
        return Result::self();
    });
}

int lua_mmorpg_native_bridge_ctl_NativeBridgeCtl_Inst(lua_State* L) {
    return run(L, [L] {
        if (argumentCount(L) != 0)
            return Result::wrongCountStatic("NativeBridgeCtl:Inst", argumentCount(L), 0);
        pushObject(L, NativeBridgeCtl::Inst(), "NativeBridgeCtl");
        return Result::values(1);
    });
}

} // namespace

int lua_register_NativeBridgeCtl(lua_State* L) {
    registerClass<NativeBridgeCtl>(
        L, "NativeBridgeCtl", "",
        {{"removeSelectorsInGroup",
          lua_mmorpg_native_bridge_ctl_NativeBridgeCtl_removeSelectorsInGroup},
         {"sendMessage2Native", lua_mmorpg_native_bridge_ctl_NativeBridgeCtl_sendMessage2Native},
         {"addNativeSelector", lua_mmorpg_native_bridge_ctl_NativeBridgeCtl_addNativeSelector},
         {"printSelectorList", lua_mmorpg_native_bridge_ctl_NativeBridgeCtl_printSelectorList},
         {"Inst", lua_mmorpg_native_bridge_ctl_NativeBridgeCtl_Inst}});
    return 1;
}
