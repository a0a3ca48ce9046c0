/*
 * Exposes the LuaNetworkController singleton to Lua under the class name LuaNetworkController,
 * with netMessageHandler named as its base. Scripts get it through the static Inst and attach a
 * netClient with SetNetClientPtr. They then register Lua functions by message id.
 * RegisterLuaHandler stores nothing until a client is attached, so that order of calls matters.
 * SendMsg sends a message built from up to five numbers and an optional string body.
 */
#include "lua_network_ctl.h"

#include "LuaBindingSupport.h"
#include "LuaNetworkController.h"
#include "netClient.h"

using namespace luabinding;

namespace {

const BoundClass kController = clientClass("network_ctl", "LuaNetworkController");

// Static, so there is no self and a nonzero count uses the static count error.
int lua_mmorpg_network_ctl_LuaNetworkController_Inst(lua_State* L) {
    return bind(L, kController, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongStaticCount(0);
        return call.returnObject(LuaNetworkController::Inst(), kController.luaName());
    });
}

int lua_mmorpg_network_ctl_LuaNetworkController_SetNetClientPtr(lua_State* L) {
    return bind(L, kController, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        netClient* client = nullptr;
        // The conversion can succeed with a null result, as SendNetMessage's explicit null test
        // shows; the controller then gets a null client, and later RegisterLuaHandler calls store
        // nothing.
        if (!luaval_to_object<netClient>(L, 2, "netClient", &client))
            return call.invalidArguments();
        call.object<LuaNetworkController>()->SetNetClientPtr(client);
        return call.returnSelf();
    });
}

int lua_mmorpg_network_ctl_LuaNetworkController_RegisterLuaHandler(lua_State* L) {
    return bind(L, kController, __func__, [L](Call& call) {
        if (call.count() != 2)
            return call.wrongCount(2);
        uint32_t msgId = 0;
        if (!luaval_to_uint32(L, 2, &msgId))
            return call.invalidArguments();
        // The message id is read as unsigned 32-bit, and the function at index 3 becomes a handler
        // id only inside the branch below.
        LuaNetworkController* controller = call.object<LuaNetworkController>();
        // Without a client nothing is stored, so no handler id is made either.
        if (controller->GetNetClientPtr() != nullptr)
            controller->RegisterLuaHandler(msgId, toluafix_ref_function(L, 3, 0));
        return call.returnSelf();
    });
}

int lua_mmorpg_network_ctl_LuaNetworkController_IsRegisterLuaHandler(lua_State* L) {
    return bind(L, kController, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        uint32_t msgId = 0;
        if (!luaval_to_uint32(L, 2, &msgId))
            return call.invalidArguments();
        return call.returnBoolean(call.object<LuaNetworkController>()->IsRegisterLuaHandler(msgId));
    });
}

int lua_mmorpg_network_ctl_LuaNetworkController_UnregisterAllLuaHandler(lua_State* L) {
    return bind(L, kController, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        call.object<LuaNetworkController>()->UnregisterAllLuaHandler();
        return call.returnSelf();
    });
}

// msgId, recog, param1, param2, param3, then with 7 arguments a body and its (unused) length.
int lua_mmorpg_network_ctl_LuaNetworkController_SendMsg(lua_State* L) {
    return bind(L, kController, __func__, [L](Call& call) {
        const int count = call.count();
        // Accepted counts are 1 to 5 numbers, or 7: five numbers, a body and its length. Count 6
        // is refused as invalid arguments, and anything outside 1..7 gets the count error naming
        // 1.
        if (count < 1 || count > 7)
            return call.wrongCount(1);
        if (count == 6)
            return call.invalidArguments();
        int32_t numbers[5] = {};
        // Reads as many numbers as there are arguments, up to five, from index 2 on; missing ones
        // stay 0. SendMsg(10, 3) sends msgId 10 and recog 3 with all three params 0.
        for (int i = 0; i < count && i < 5; ++i) {
            if (!luaval_to_int32(L, i + 2, &numbers[i]))
                return call.invalidArguments();
        }
        const char* body = nullptr;
        size_t bodyLength = 0;
        if (count == 7) {
            // With seven arguments the body is at index 7 and the script's length at index 8. A
            // non-string body gets the count error naming 7.
            if (!lua_isstring(L, 7))
                return call.wrongCount(7);
            // lua_tolstring gives the real byte length, which is what SendMsg receives. The
            // pointer stays valid because the string stays on the stack for the whole call.
            body = lua_tolstring(L, 7, &bodyLength);
            uint32_t ignoredLength = 0;
            if (!luaval_to_uint32(L, 8, &ignoredLength))
                return call.invalidArguments();
        }
        // Without a body argument, body is null and the length is 0.
        call.object<LuaNetworkController>()->SendMsg(numbers[0], numbers[1], numbers[2], numbers[3],
                                                     numbers[4], body,
                                                     static_cast<uint32_t>(bodyLength));
        return call.returnSelf();
    });
}

} // namespace

// The base class is named netMessageHandler; the other classes in these bindings pass an empty
// base.
int lua_register_LuaNetworkController(lua_State* L) {
    registerClass<LuaNetworkController>(
        L, kController, "netMessageHandler",
        {{"Inst", lua_mmorpg_network_ctl_LuaNetworkController_Inst, MethodKind::Static},
         {"SetNetClientPtr", lua_mmorpg_network_ctl_LuaNetworkController_SetNetClientPtr},
         {"RegisterLuaHandler", lua_mmorpg_network_ctl_LuaNetworkController_RegisterLuaHandler},
         {"IsRegisterLuaHandler", lua_mmorpg_network_ctl_LuaNetworkController_IsRegisterLuaHandler},
         {"UnregisterAllLuaHandler",
          lua_mmorpg_network_ctl_LuaNetworkController_UnregisterAllLuaHandler},
         {"SendMsg", lua_mmorpg_network_ctl_LuaNetworkController_SendMsg}});
    return 1;
}
