#include "lua_network_ctl.h"

#include "LuaBindingSupport.h"
#include "LuaNetworkController.h"
#include "netClient.h"

using namespace luabinding;

namespace {

int lua_mmorpg_network_ctl_LuaNetworkController_Inst(lua_State* L) {
    return run(L, [L] {
        if (argumentCount(L) != 0)
            return Result::wrongCountStatic("LuaNetworkController:Inst", argumentCount(L), 0);
        pushObject(L, LuaNetworkController::Inst(), "LuaNetworkController");
        return Result::values(1);
    });
}

int lua_mmorpg_network_ctl_LuaNetworkController_SetNetClientPtr(lua_State* L) {
    return run(L, [L] {
        if (argumentCount(L) != 1)
            return Result::wrongCount("LuaNetworkController:SetNetClientPtr", argumentCount(L), 1);
        netClient* client = nullptr;
        if (!luaval_to_object<netClient>(L, 2, "netClient", &client))
            return Result::invalidArguments(
                "lua_mmorpg_network_ctl_LuaNetworkController_SetNetClientPtr");
        self<LuaNetworkController>(L)->SetNetClientPtr(client);
        return Result::self();
    });
}

int lua_mmorpg_network_ctl_LuaNetworkController_RegisterLuaHandler(lua_State* L) {
    return run(L, [L] {
        if (argumentCount(L) != 2)
            return Result::wrongCount("LuaNetworkController:RegisterLuaHandler", argumentCount(L),
                                      2);
        uint32_t msgId = 0;
        if (!luaval_to_uint32(L, 2, &msgId))
            return Result::invalidArguments(
                "lua_mmorpg_network_ctl_LuaNetworkController_RegisterLuaHandler");
        LuaNetworkController* controller = self<LuaNetworkController>(L);
        // Without a client nothing is stored, so no handler id is made either.
        if (controller->GetNetClientPtr() != nullptr)
            controller->RegisterLuaHandler(msgId, toluafix_ref_function(L, 3, 0));
        return Result::self();
    });
}

int lua_mmorpg_network_ctl_LuaNetworkController_IsRegisterLuaHandler(lua_State* L) {
    return run(L, [L] {
        if (argumentCount(L) != 1)
            return Result::wrongCount("LuaNetworkController:IsRegisterLuaHandler", argumentCount(L),
                                      1);
        uint32_t msgId = 0;
        if (!luaval_to_uint32(L, 2, &msgId))
            return Result::invalidArguments(
                "lua_mmorpg_network_ctl_LuaNetworkController_IsRegisterLuaHandler");
        tolua_pushboolean(L, self<LuaNetworkController>(L)->IsRegisterLuaHandler(msgId));
        return Result::values(1);
    });
}

int lua_mmorpg_network_ctl_LuaNetworkController_UnregisterAllLuaHandler(lua_State* L) {
    return run(L, [L] {
        if (argumentCount(L) != 0)
            return Result::wrongCount("LuaNetworkController:UnregisterAllLuaHandler",
                                      argumentCount(L), 0);
        self<LuaNetworkController>(L)->UnregisterAllLuaHandler();
        return Result::self();
    });
}

// msgId, recog, param1, param2, param3, then with 7 arguments a body and its (unused) length.
int lua_mmorpg_network_ctl_LuaNetworkController_SendMsg(lua_State* L) {
    return run(L, [L] {
        const char* const bindingName = "lua_mmorpg_network_ctl_LuaNetworkController_SendMsg";
        const int count = argumentCount(L);
        if (count < 1 || count > 7)
            return Result::wrongCount("LuaNetworkController:SendMsg", count, 1);
        if (count == 6)
            return Result::invalidArguments(bindingName);
        int32_t numbers[5] = {};
        for (int i = 0; i < count && i < 5; ++i) {
            if (!luaval_to_int32(L, i + 2, &numbers[i]))
                return Result::invalidArguments(bindingName);
        }
        const char* body = nullptr;
        size_t bodyLength = 0;
        if (count == 7) {
            if (!lua_isstring(L, 7))
                return Result::wrongCount("LuaNetworkController:SendMsg", count, 7);
            body = lua_tolstring(L, 7, &bodyLength);
            uint32_t ignoredLength = 0;
            if (!luaval_to_uint32(L, 8, &ignoredLength))
                return Result::invalidArguments(bindingName);
        }
        self<LuaNetworkController>(L)->SendMsg(numbers[0], numbers[1], numbers[2], numbers[3],
                                               numbers[4], body, static_cast<uint32_t>(bodyLength));
        return Result::self();
    });
}

} // namespace

int lua_register_LuaNetworkController(lua_State* L) {
    registerClass<LuaNetworkController>(
        L, "LuaNetworkController", "netMessageHandler",
        {{"Inst", lua_mmorpg_network_ctl_LuaNetworkController_Inst},
         {"SetNetClientPtr", lua_mmorpg_network_ctl_LuaNetworkController_SetNetClientPtr},
         {"RegisterLuaHandler", lua_mmorpg_network_ctl_LuaNetworkController_RegisterLuaHandler},
         {"IsRegisterLuaHandler", lua_mmorpg_network_ctl_LuaNetworkController_IsRegisterLuaHandler},
         {"UnregisterAllLuaHandler",
          lua_mmorpg_network_ctl_LuaNetworkController_UnregisterAllLuaHandler},
         {"SendMsg", lua_mmorpg_network_ctl_LuaNetworkController_SendMsg}});
    return 1;
}
