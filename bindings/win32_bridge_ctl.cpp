/*
 * Exposes the Win32BridgeCtl clipboard object to Lua. Scripts get the shared object through the
 * static Inst, then copy text to the clipboard or read text from it. Each function checks its
 * argument count first and converts any argument before it calls the object.
 */
#include "lua_win32_bridge_ctl.h"

#include "LuaBindingSupport.h"
#include "Win32BridgeCtl.h"

#include <string>

using namespace luabinding;

namespace {

const BoundClass kBridge = clientClass("win32_bridge_ctl", "Win32BridgeCtl");

int lua_mmorpg_win32_bridge_ctl_Win32BridgeCtl_copyToClipboard(lua_State* L) {
    return bind(L, kBridge, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        std::string text;
        // A non-string argument gives the invalid-arguments error, not the count error.
        if (!luaval_to_std_string(L, 2, &text))
            return call.invalidArguments();
        call.object<Win32BridgeCtl>()->copyToClipboard(text);
        return call.returnSelf();
    });
}

int lua_mmorpg_win32_bridge_ctl_Win32BridgeCtl_getTextFromClipboard(lua_State* L) {
    return bind(L, kBridge, __func__, [L](Call& call) {
        // The name begins with a space in the scripts' messages.
        if (call.count() != 0)
            return call.wrongCountNaming(" Win32BridgeCtl:getTextFromClipboard", 0);
        const std::string text = call.object<Win32BridgeCtl>()->getTextFromClipboard();
        // The text is pushed with its length, so bytes after an embedded zero are kept.
        lua_pushlstring(L, text.data(), text.size());
        return call.returnValues(1);
    });
}

int lua_mmorpg_win32_bridge_ctl_Win32BridgeCtl_Inst(lua_State* L) {
    return bind(L, kBridge, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongStaticCount(0);
        // The shared object is returned tagged with the bridge's Lua name. Inst takes no receiver,
        // which is why the static count form is used above.
        return call.returnObject(Win32BridgeCtl::Inst(), kBridge.luaName());
    });
}

} // namespace

int lua_register_Win32BridgeCtl(lua_State* L) {
    // An empty base name, so the class is registered with no parent.
    registerClass<Win32BridgeCtl>(
        L, kBridge, "",
        {{"copyToClipboard", lua_mmorpg_win32_bridge_ctl_Win32BridgeCtl_copyToClipboard},
         {"getTextFromClipboard", lua_mmorpg_win32_bridge_ctl_Win32BridgeCtl_getTextFromClipboard},
         {"Inst", lua_mmorpg_win32_bridge_ctl_Win32BridgeCtl_Inst, MethodKind::Static}});
    return 1;
}
