#include "lua_netmessage.h"

#include "LightBuffer.h"
#include "LuaBindingSupport.h"
#include "netClient.h"
#include "netMessage.h"

#include <string>

using namespace luabinding;

namespace {

// The header fields that the scripts see, under their keys in a header table.
struct HeaderKey {
    const char* key;
    int32_t netMessageHeader::*field;
};
const HeaderKey kHeaderKeys[] = {
    {"recog", &netMessageHeader::recog},   {"msgId", &netMessageHeader::msgId},
    {"param1", &netMessageHeader::param1}, {"param2", &netMessageHeader::param2},
    {"param3", &netMessageHeader::param3}, {"param4", &netMessageHeader::param4}};

// An instance method taking one int32 that it hands to apply(object, value); returns self.
template <class T, class Apply>
int setInt32(lua_State* L, const char* luaName, const char* bindingName, Apply apply) {
    return run(L, [&] {
        if (argumentCount(L) != 1)
            return Result::wrongCount(luaName, argumentCount(L), 1);
        int32_t value = 0;
        if (!luaval_to_int32(L, 2, &value))
            return Result::invalidArguments(bindingName);
        apply(self<T>(L), value);
        return Result::self();
    });
}

// An instance method without arguments that pushes one number.
template <class T, class Read> int getNumber(lua_State* L, const char* luaName, Read read) {
    return run(L, [&] {
        if (argumentCount(L) != 0)
            return Result::wrongCount(luaName, argumentCount(L), 0);
        tolua_pushnumber(L, read(self<T>(L)));
        return Result::values(1);
    });
}

// An instance method without arguments or result; returns self.
template <class T, class Apply> int act(lua_State* L, const char* luaName, Apply apply) {
    return run(L, [&] {
        if (argumentCount(L) != 0)
            return Result::wrongCount(luaName, argumentCount(L), 0);
        apply(self<T>(L));
        return Result::self();
    });
}

// ---- netMessage

int lua_mmorpg_netmessage_netMessage_constructor(lua_State* L) {
    if (argumentCount(L) == 2)
        return luaL_error(L, "%s",
                          "#ferror in function 'netMessage::netMessage(char const *,unsigned "
                          "int)',no implement");
    return run(L, [L] {
        const int count = argumentCount(L);
        if (count == 0) {
            pushCollected(L, new netMessage(), "netMessage");
            return Result::values(1);
        }
        int32_t values[6] = {};
        if (count != 6)
            return Result::wrongCount("netMessage:netMessage", count, 6);
        for (int i = 0; i < 6; ++i) {
            if (!luaval_to_int32(L, i + 2, &values[i]))
                return Result::wrongCount("netMessage:netMessage", count, 6);
        }
        pushCollected(
            L, new netMessage(values[0], values[1], values[2], values[3], values[4], values[5]),
            "netMessage");
        return Result::values(1);
    });
}

template <int32_t netMessageHeader::*Field>
int setHeaderField(lua_State* L, const char* luaName, const char* bindingName) {
    return setInt32<netMessage>(L, luaName, bindingName, [](netMessage* message, int32_t value) {
        message->header->*Field = value;
    });
}

int lua_mmorpg_netmessage_netMessage_SetHeaderRecog(lua_State* L) {
    return setHeaderField<&netMessageHeader::recog>(
        L, "netMessage:SetHeaderRecog", "lua_mmorpg_netmessage_netMessage_SetHeaderRecog");
}

int lua_mmorpg_netmessage_netMessage_SetHeaderMsgId(lua_State* L) {
    return setHeaderField<&netMessageHeader::msgId>(
        L, "netMessage:SetHeaderMsgId", "lua_mmorpg_netmessage_netMessage_SetHeaderMsgId");
}

int lua_mmorpg_netmessage_netMessage_SetHeaderParam1(lua_State* L) {
    return setHeaderField<&netMessageHeader::param1>(
        L, "netMessage:SetHeaderParam1", "lua_mmorpg_netmessage_netMessage_SetHeaderParam1");
}

int lua_mmorpg_netmessage_netMessage_SetHeaderParam2(lua_State* L) {
    return setHeaderField<&netMessageHeader::param2>(
        L, "netMessage:SetHeaderParam2", "lua_mmorpg_netmessage_netMessage_SetHeaderParam2");
}

int lua_mmorpg_netmessage_netMessage_SetHeaderParam3(lua_State* L) {
    return setHeaderField<&netMessageHeader::param3>(
        L, "netMessage:SetHeaderParam3", "lua_mmorpg_netmessage_netMessage_SetHeaderParam3");
}

int lua_mmorpg_netmessage_netMessage_SetHeaderParam4(lua_State* L) {
    return setHeaderField<&netMessageHeader::param4>(
        L, "netMessage:SetHeaderParam4", "lua_mmorpg_netmessage_netMessage_SetHeaderParam4");
}

int lua_mmorpg_netmessage_netMessage_WriteHeader(lua_State* L) {
    return run(L, [L] {
        if (argumentCount(L) != 1)
            return Result::wrongCount("netMessage:WriteHeader", argumentCount(L), 1);
        if (!lua_istable(L, 2))
            return Result::invalidArguments("lua_mmorpg_netmessage_netMessage_WriteHeader");
        netMessageHeader* header = self<netMessage>(L)->header;
        for (const HeaderKey& key : kHeaderKeys) {
            lua_getfield(L, 2, key.key);
            header->*key.field =
                lua_type(L, -1) == LUA_TNUMBER ? truncateToInt32(lua_tonumber(L, -1)) : 0;
            lua_pop(L, 1);
        }
        tolua_pushnumber(L, 1);
        return Result::values(1);
    });
}

int lua_mmorpg_netmessage_netMessage_GetHeader(lua_State* L) {
    return run(L, [L] {
        if (argumentCount(L) != 0)
            return Result::wrongCount("netMessage:GetHeader", argumentCount(L), 0);
        const netMessageHeader* header = self<netMessage>(L)->header;
        lua_createtable(L, 0, 6);
        for (const HeaderKey& key : kHeaderKeys) {
            lua_pushnumber(L, header->*key.field);
            lua_setfield(L, -2, key.key);
        }
        return Result::values(1);
    });
}

int lua_mmorpg_netmessage_netMessage_WriteData(lua_State* L) {
    return run(L, [L] {
        if (argumentCount(L) != 2)
            return Result::wrongCount("netMessage:WriteData", argumentCount(L), 2);
        std::string data;
        uint32_t count = 0;
        if (!luaval_to_std_string(L, 2, &data) || !luaval_to_uint32(L, 3, &count))
            return Result::invalidArguments("lua_mmorpg_netmessage_netMessage_WriteData");
        // A count beyond the string would copy bytes the string does not have: refused.
        const int32_t written =
            count <= data.size() ? self<netMessage>(L)->WriteData(data.data(), count) : 0;
        tolua_pushnumber(L, written);
        return Result::values(1);
    });
}

int lua_mmorpg_netmessage_netMessage_GetDataLength(lua_State* L) {
    return getNumber<netMessage>(L, "netMessage:GetDataLength",
                                 [](netMessage* message) { return message->bodyLength; });
}

int lua_mmorpg_netmessage_netMessage_ClearData(lua_State* L) {
    return act<netMessage>(L, "netMessage:ClearData",
                           [](netMessage* message) { message->bodyLength = 0; });
}

int lua_mmorpg_netmessage_netMessage_GetData(lua_State* L) {
    return run(L, [L] {
        if (argumentCount(L) != 0)
            return Result::wrongCount("netMessage:GetData", argumentCount(L), 0);
        const netMessage* message = self<netMessage>(L);
        pushObject(L, LightBuffer::create(message->body, static_cast<int32_t>(message->bodyLength)),
                   "LightBuffer");
        return Result::values(1);
    });
}

// ---- netClient

int lua_mmorpg_netmessage_netClient_constructor(lua_State* L) {
    return run(L, [L] {
        if (argumentCount(L) != 0)
            return Result::wrongCount("netClient:netClient", argumentCount(L), 0);
        pushObject(L, new netClient(), "netClient");
        return Result::values(1);
    });
}

int lua_mmorpg_netmessage_netClient_free(lua_State* L) {
    return act<netClient>(L, "netClient:~netClient", netClient::Free);
}

int lua_mmorpg_netmessage_netClient_Connect(lua_State* L) {
    return run(L, [L] {
        if (argumentCount(L) != 2)
            return Result::wrongCount("netClient:Connect", argumentCount(L), 2);
        std::string host;
        unsigned short port = 0;
        if (!luaval_to_std_string(L, 2, &host) || !luaval_to_ushort(L, 3, &port))
            return Result::invalidArguments("lua_mmorpg_netmessage_netClient_Connect");
        tolua_pushnumber(L, self<netClient>(L)->Connect(host.c_str(), port));
        return Result::values(1);
    });
}

int lua_mmorpg_netmessage_netClient_Disconnect(lua_State* L) {
    return act<netClient>(L, "netClient:Disconnect",
                          [](netClient* client) { client->Disconnect(); });
}

int lua_mmorpg_netmessage_netClient_IsConnected(lua_State* L) {
    return run(L, [L] {
        if (argumentCount(L) != 0)
            return Result::wrongCount("netClient:IsConnected", argumentCount(L), 0);
        tolua_pushboolean(L, self<netClient>(L)->IsConnected());
        return Result::values(1);
    });
}

int lua_mmorpg_netmessage_netClient_Tick(lua_State* L) {
    return run(L, [L] {
        if (argumentCount(L) != 0)
            return Result::wrongCount("netClient:Tick", argumentCount(L), 0);
        netClient* client = self<netClient>(L);
        client->Tick();
        // Handlers that ran have emptied this call's stack: push the object again.
        tolua_pushusertype(L, client, "netClient");
        return Result::values(1);
    });
}

int lua_mmorpg_netmessage_netClient_SendNetMessage(lua_State* L) {
    return run(L, [L] {
        const int count = argumentCount(L);
        netClient* client = self<netClient>(L);
        if (count == 1) {
            netMessage* message = nullptr;
            if (!luaval_to_object<netMessage>(L, 2, "netMessage", &message) || message == nullptr)
                return Result::wrongCount("netClient:SendNetMessage", count, 1);
            tolua_pushnumber(L, client->SendNetMessage(*message));
            return Result::values(1);
        }
        uint32_t msgId = 0;
        int32_t params[4] = {};
        if (count != 5 || !luaval_to_uint32(L, 2, &msgId))
            return Result::wrongCount("netClient:SendNetMessage", count, 1);
        for (int i = 0; i < 4; ++i) {
            if (!luaval_to_int32(L, i + 3, &params[i]))
                return Result::wrongCount("netClient:SendNetMessage", count, 1);
        }
        tolua_pushnumber(L,
                         client->SendNetMessage(msgId, params[0], params[1], params[2], params[3]));
        return Result::values(1);
    });
}

int lua_mmorpg_netmessage_netClient_GetClientSocketError(lua_State* L) {
    return getNumber<netClient>(L, "netClient:GetClientSocketError",
                                [](netClient* client) { return client->GetClientSocketError(); });
}

int lua_mmorpg_netmessage_netClient_SetNetMessageTypeSData(lua_State* L) {
    return setInt32<netClient>(
        L, "netClient:SetNetMessageTypeSData",
        "lua_mmorpg_netmessage_netClient_SetNetMessageTypeSData",
        [](netClient* client, int32_t value) { client->SetNetMessageTypeSData(value); });
}

int lua_mmorpg_netmessage_netClient_GetNetMessageTypeSData(lua_State* L) {
    return getNumber<netClient>(L, "netClient:GetNetMessageTypeSData",
                                [](netClient* client) { return client->GetNetMessageTypeSData(); });
}

int lua_mmorpg_netmessage_netClient_SetNetServerKey(lua_State* L) {
    return setInt32<netClient>(
        L, "netClient:SetNetServerKey", "lua_mmorpg_netmessage_netClient_SetNetServerKey",
        [](netClient* client, int32_t value) { client->SetNetServerKey(value); });
}

int lua_mmorpg_netmessage_netClient_GetNetServerKey(lua_State* L) {
    return getNumber<netClient>(L, "netClient:GetNetServerKey",
                                [](netClient* client) { return client->GetNetServerKey(); });
}

int lua_mmorpg_netmessage_netClient_CleanAllMessageHandler(lua_State* L) {
    return act<netClient>(L, "netClient:CleanAllMessageHandler",
                          [](netClient* client) { client->CleanAllMessageHandler(); });
}

} // namespace

int lua_register_netMessage(lua_State* L) {
    registerClass<netMessage>(
        L, "netMessage", "",
        {{"new", lua_mmorpg_netmessage_netMessage_constructor},
         {"SetHeaderRecog", lua_mmorpg_netmessage_netMessage_SetHeaderRecog},
         {"SetHeaderMsgId", lua_mmorpg_netmessage_netMessage_SetHeaderMsgId},
         {"SetHeaderParam1", lua_mmorpg_netmessage_netMessage_SetHeaderParam1},
         {"SetHeaderParam2", lua_mmorpg_netmessage_netMessage_SetHeaderParam2},
         {"SetHeaderParam3", lua_mmorpg_netmessage_netMessage_SetHeaderParam3},
         {"SetHeaderParam4", lua_mmorpg_netmessage_netMessage_SetHeaderParam4},
         {"WriteHeader", lua_mmorpg_netmessage_netMessage_WriteHeader},
         {"GetHeader", lua_mmorpg_netmessage_netMessage_GetHeader},
         {"WriteData", lua_mmorpg_netmessage_netMessage_WriteData},
         {"GetDataLength", lua_mmorpg_netmessage_netMessage_GetDataLength},
         {"ClearData", lua_mmorpg_netmessage_netMessage_ClearData},
         {"GetData", lua_mmorpg_netmessage_netMessage_GetData}},
        collect<netMessage>);
    return 1;
}

int lua_register_netClient(lua_State* L) {
    registerClass<netClient>(
        L, "netClient", "",
        {{"new", lua_mmorpg_netmessage_netClient_constructor},
         {"free", lua_mmorpg_netmessage_netClient_free},
         {"Connect", lua_mmorpg_netmessage_netClient_Connect},
         {"Disconnect", lua_mmorpg_netmessage_netClient_Disconnect},
         {"IsConnected", lua_mmorpg_netmessage_netClient_IsConnected},
         {"Tick", lua_mmorpg_netmessage_netClient_Tick},
         {"SendNetMessage", lua_mmorpg_netmessage_netClient_SendNetMessage},
         {"GetClientSocketError", lua_mmorpg_netmessage_netClient_GetClientSocketError},
         {"SetNetMessageTypeSData", lua_mmorpg_netmessage_netClient_SetNetMessageTypeSData},
         {"GetNetMessageTypeSData", lua_mmorpg_netmessage_netClient_GetNetMessageTypeSData},
         {"SetNetServerKey", lua_mmorpg_netmessage_netClient_SetNetServerKey},
         {"GetNetServerKey", lua_mmorpg_netmessage_netClient_GetNetServerKey},
         {"CleanAllMessageHandler", lua_mmorpg_netmessage_netClient_CleanAllMessageHandler}});
    return 1;
}
