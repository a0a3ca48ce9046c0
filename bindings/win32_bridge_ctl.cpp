#include "lua_win32_bridge_ctl.h"

#include "LuaBindingSupport.h"
#include "Win32BridgeCtl.h"

#include <string>

using namespace luabinding;

namespace {

int lua_mmorpg_win32_bridge_ctl_Win32BridgeCtl_copyToClipboard(lua_State* L) {
    return run(L, [L] {
        if (argumentCount(L) != 1)
            return Result::wrongCount("Win32BridgeCtl:copyToClipboard", argumentCount(L), 1);
        std::string text;
        if (!luaval_to_std_string(L, 2, &text))
            return Result::invalidArguments(
                "lua_mmorpg_win32_bridge_ctl_Win32BridgeCtl_copyToClipboard");
        self<Win32BridgeCtl>(L)->copyToClipboard(text);
        return Result::self();
    });
}

int lua_mmorpg_win32_bridge_ctl_Win32BridgeCtl_getTextFromClipboard(lua_State* L) {
    return run(L, [L] {
        // The name begins with a space in the scripts' messages.
        if (argumentCount(L) != 0)
            return Result::wrongCount(" Win32BridgeCtl:getTextFromClipboard", argumentCount(L), 0);
        const std::string text = self<Win32BridgeCtl>(L)->getTextFromClipboard();
        lua_pushlstring(L, text.data(), text.size());
        return Result::values(1);
    });
}

int lua_mmorpg_win32_bridge_ctl_Win32BridgeCtl_Inst(lua_State* L) {
    return run(L, [L] {
        if (argumentCount(L) != 0)
            return Result::wrongCountStatic("Win32BridgeCtl:Inst", argumentCount(L), 0);
        pushObject(L, Win32BridgeCtl::Inst(), "Win32BridgeCtl");
        return Result::values(1);
    });
}

} // namespace

int lua_register_Win32BridgeCtl(lua_State* L) {
    registerClass<Win32BridgeCtl>(
        L, "Win32BridgeCtl", "",
        {{"copyToClipboard", lua_mmorpg_win32_bridge_ctl_Win32BridgeCtl_copyToClipboard},
         {"getTextFromClipboard", lua_mmorpg_win32_bridge_ctl_Win32BridgeCtl_getTextFromClipboard},
         {"Inst", lua_mmorpg_win32_bridge_ctl_Win32BridgeCtl_Inst}});
    return 1;
}
