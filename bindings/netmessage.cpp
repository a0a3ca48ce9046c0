/*
 * Binds two client network types for Lua: netMessage, a header of six int32 fields plus a body
 * buffer, and netClient, the connection that connects, sends messages and runs its handlers during
 * Tick. Scripts create messages with new; they are pushed through pushCollected and the class is
 * registered with collect<netMessage>. netClient gets no collector, so scripts release a client
 * with free, which first cuts every Lua handle off from it. Header access goes through the
 * kHeaderKeys table of member pointers, so WriteHeader and GetHeader visit the same six keys in
 * the same order. Small templates share the count test and conversion of the plain setters and
 * getters.
 */
#include "lua_netmessage.h"

#include "LightBuffer.h"
#include "LuaBindingSupport.h"
#include "lua_lightbuffer.h"
#include "netClient.h"
#include "netMessage.h"

#include <iterator>
#include <string>

using namespace luabinding;

namespace {

// Both classes live in the netmessage module. Their Lua names feed returnObject, pushCollected and
// cutOffFromLua, so each of those calls must use the matching descriptor.
const BoundClass kNetMessage = clientClass("netmessage", "netMessage");
const BoundClass kNetClient = clientClass("netmessage", "netClient");

// The header fields that the scripts see, under their keys in a header table.
struct HeaderKey {
    // The Lua table key. GetHeader also stores it once in a cache slot and reuses it from there.
    const char* key;
    // Member pointer into netMessageHeader, applied as header->*field, so one loop can read or
    // write any of the six fields.
    int32_t netMessageHeader::*field;
};
// Entry i is bound to cache slot kHeaderKeySlots + i. The number of slots is taken from this
// array, so adding an entry here also adds its slot.
const HeaderKey kHeaderKeys[] = {
    {"recog", &netMessageHeader::recog},   {"msgId", &netMessageHeader::msgId},
    {"param1", &netMessageHeader::param1}, {"param2", &netMessageHeader::param2},
    {"param3", &netMessageHeader::param3}, {"param4", &netMessageHeader::param4}};

// The six key strings, made once per state in cache slots: every message handler asks for a
// header table.
const int kHeaderKeySlots = toluafix_newcacheslots(static_cast<int>(std::size(kHeaderKeys)));

// Leaves the cache table, with the key strings in their slots, on the stack.
void pushHeaderKeys(lua_State* L) {
    // The cache table stays on the stack for the caller. GetHeader removes it once its result
    // table is built.
    toluafix_pushcache(L);
    // Only the first slot is probed. The loop below fills all six slots in one pass, so a string
    // in slot 0 means every key is already stored for this state.
    lua_rawgeti(L, -1, kHeaderKeySlots);
    const bool made = lua_isstring(L, -1) != 0;
    lua_pop(L, 1);
    // Runs only on the first use per state. Each key string is pushed and stored raw in its slot;
    // the cache table sits at -2, below the pushed string.
    for (size_t i = 0; !made && i < std::size(kHeaderKeys); ++i) {
        lua_pushstring(L, kHeaderKeys[i].key);
        lua_rawseti(L, -2, kHeaderKeySlots + static_cast<int>(i));
    }
}

// An instance method taking one int32 that it hands to apply(object, value); returns self.
template <class T, class Apply> Reply setInt32(Call& call, Apply apply) {
    // The object is fetched only after the count and the conversion succeed, so a bad call never
    // touches it.
    if (call.count() != 1)
        return call.wrongCount(1);
    int32_t value = 0;
    // The state comes from call, so this template needs no captured L and serves both netMessage
    // and netClient.
    if (!luaval_to_int32(call.state(), 2, &value))
        return call.invalidArguments();
    apply(call.object<T>(), value);
    return call.returnSelf();
}

// An instance method without arguments that gives one number.
template <class T, class Read> Reply getNumber(Call& call, Read read) {
    // Whatever numeric type read returns, it goes out as a single Lua number.
    if (call.count() != 0)
        return call.wrongCount(0);
    return call.returnNumber(read(call.object<T>()));
}

// ---- netMessage

// Each message holds a pool block far larger than anything the collector sees: before the pool
// grows, the messages that the scripts dropped give their blocks back.
void collectDroppedMessages(lua_State* L) {
    // A full collection runs only when the pool has no free block, so most constructions cost
    // nothing extra. Both constructor paths call this before new netMessage, so the new message
    // can take a block that a collected message returned.
    if (!netMessagePool::Inst()->HasFreeBlock())
        lua_gc(L, LUA_GCCOLLECT, 0);
}

int lua_mmorpg_netmessage_netMessage_constructor(lua_State* L) {
    return bind(L, kNetMessage, __func__, [L](Call& call) {
        // Count 0 makes an empty message and count 6 makes one from six int32 values. Count 2 is
        // refused with its own message, and any other count gets the count error naming 6.
        const int count = call.count();
        if (count == 2)
            return call.error("#ferror in function 'netMessage::netMessage(char const *,unsigned "
                              "int)',no implement");
        if (count == 0) {
            collectDroppedMessages(L);
            pushCollected(L, new netMessage(), kNetMessage.luaName());
            return call.returnValues(1);
        }
        if (count != 6)
            return call.wrongCount(6);
        int32_t values[6] = {};
        // Arguments sit at indexes 2 to 7. One that is not an int32 is reported with the count
        // error, not as invalid arguments.
        for (int i = 0; i < 6; ++i) {
            if (!luaval_to_int32(L, i + 2, &values[i]))
                return call.wrongCount(6);
        }
        // Collection comes after all six conversions, so a call that fails conversion never
        // triggers a full collection.
        collectDroppedMessages(L);
        pushCollected(
            L, new netMessage(values[0], values[1], values[2], values[3], values[4], values[5]),
            kNetMessage.luaName());
        return call.returnValues(1);
    });
}

// One instance per header member. Field is a template argument, so each SetHeader binding below
// hands bind a plain function with no capture.
template <int32_t netMessageHeader::*Field> Reply setHeaderField(Call& call) {
    return setInt32<netMessage>(
        call, [](netMessage* message, int32_t value) { message->header->*Field = value; });
}

int lua_mmorpg_netmessage_netMessage_SetHeaderRecog(lua_State* L) {
    return bind(L, kNetMessage, __func__, setHeaderField<&netMessageHeader::recog>);
}

int lua_mmorpg_netmessage_netMessage_SetHeaderMsgId(lua_State* L) {
    return bind(L, kNetMessage, __func__, setHeaderField<&netMessageHeader::msgId>);
}

int lua_mmorpg_netmessage_netMessage_SetHeaderParam1(lua_State* L) {
    return bind(L, kNetMessage, __func__, setHeaderField<&netMessageHeader::param1>);
}

int lua_mmorpg_netmessage_netMessage_SetHeaderParam2(lua_State* L) {
    return bind(L, kNetMessage, __func__, setHeaderField<&netMessageHeader::param2>);
}

int lua_mmorpg_netmessage_netMessage_SetHeaderParam3(lua_State* L) {
    return bind(L, kNetMessage, __func__, setHeaderField<&netMessageHeader::param3>);
}

int lua_mmorpg_netmessage_netMessage_SetHeaderParam4(lua_State* L) {
    return bind(L, kNetMessage, __func__, setHeaderField<&netMessageHeader::param4>);
}

// Every one of the six fields is written. A key that is missing from the table or holds a
// non-number sets its field to 0, so {msgId = 5} gives msgId 5 and 0 in the other five. It returns
// the number 1, not self.
int lua_mmorpg_netmessage_netMessage_WriteHeader(lua_State* L) {
    return bind(L, kNetMessage, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        if (!lua_istable(L, 2))
            return call.invalidArguments();
        netMessageHeader* header = call.object<netMessage>()->header;
        for (const HeaderKey& key : kHeaderKeys) {
            lua_getfield(L, 2, key.key);
            header->*key.field =
                lua_type(L, -1) == LUA_TNUMBER ? number_to_int32(lua_tonumber(L, -1)) : 0;
            lua_pop(L, 1);
        }
        return call.returnNumber(1);
    });
}

int lua_mmorpg_netmessage_netMessage_GetHeader(lua_State* L) {
    return bind(L, kNetMessage, __func__, [L](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        const netMessageHeader* header = call.object<netMessage>()->header;
        // The stack now holds the cache table, and the result table goes on top of it.
        pushHeaderKeys(L);
        // Sized for six hash entries and no array part.
        lua_createtable(L, 0, std::size(kHeaderKeys));
        for (size_t i = 0; i < std::size(kHeaderKeys); ++i) {
            lua_rawgeti(L, -2, kHeaderKeySlots + static_cast<int>(i));
            lua_pushnumber(L, header->*kHeaderKeys[i].field);
            lua_rawset(L, -3);
        }
        // Each key was fetched from the cache at -2 with the table at -1, then set with its value
        // into the table at -3. Removing the cache table now leaves only the result.
        lua_remove(L, -2);
        return call.returnValues(1);
    });
}

// Takes a Lua string and how many of its bytes to hand to WriteData, and returns WriteData's
// result as a number. With "abc", a count of 2 passes the first two bytes; a count of 4 passes
// nothing and gives 0.
int lua_mmorpg_netmessage_netMessage_WriteData(lua_State* L) {
    return bind(L, kNetMessage, __func__, [L](Call& call) {
        if (call.count() != 2)
            return call.wrongCount(2);
        std::string data;
        uint32_t count = 0;
        if (!luaval_to_std_string(L, 2, &data) || !luaval_to_uint32(L, 3, &count))
            return call.invalidArguments();
        // A count beyond the string would copy bytes the string does not have: refused.
        return call.returnNumber(
            count <= data.size() ? call.object<netMessage>()->WriteData(data.data(), count) : 0);
    });
}

int lua_mmorpg_netmessage_netMessage_GetDataLength(lua_State* L) {
    return bind(L, kNetMessage, __func__, [](Call& call) {
        // Returns bodyLength as a number. It uses the shared getter template, so any argument
        // count other than 0 is a count error.
        return getNumber<netMessage>(call, [](netMessage* message) { return message->bodyLength; });
    });
}

int lua_mmorpg_netmessage_netMessage_ClearData(lua_State* L) {
    return bind(L, kNetMessage, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        // Only the length is reset; the body bytes are left in place. GetDataLength then gives 0,
        // and GetData builds its buffer over zero bytes.
        call.object<netMessage>()->bodyLength = 0;
        return call.returnSelf();
    });
}

int lua_mmorpg_netmessage_netMessage_GetData(lua_State* L) {
    return bind(L, kNetMessage, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        const netMessage* message = call.object<netMessage>();
        // The buffer is created over body with the current bodyLength narrowed to int32.
        // lua_push_LightBuffer pushes nil when create gives no buffer, so the call always returns
        // one value.
        lua_push_LightBuffer(
            call.state(),
            LightBuffer::create(message->body, static_cast<int32_t>(message->bodyLength)));
        return call.returnValues(1);
    });
}

// ---- netClient

int lua_mmorpg_netmessage_netClient_constructor(lua_State* L) {
    // The client is pushed with returnObject, not pushCollected, and its registration has no
    // collector function. Scripts release it through free.
    return bind(L, kNetClient, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnObject(new netClient(), kNetClient.luaName());
    });
}

// After free, the handle in the caller's variable reaches nothing, and later calls on it go
// through bind like any cut-off handle.
int lua_mmorpg_netmessage_netClient_free(lua_State* L) {
    return bind(L, kNetClient, __func__, [](Call& call) {
        // Named after the destructor it stands for.
        if (call.count() != 0)
            return call.wrongCountNaming("netClient:~netClient", 0);
        netClient* client = call.object<netClient>();
        // Its handles reach nothing from now on, even while a Tick of its own still runs.
        cutOffFromLua(client, kNetClient.luaName());
        // The client is released through netClient::Free, not delete, after the cut-off, so no Lua
        // handle points at the object when Free runs.
        netClient::Free(client);
        return call.returnSelf();
    });
}

int lua_mmorpg_netmessage_netClient_Connect(lua_State* L) {
    return bind(L, kNetClient, __func__, [L](Call& call) {
        if (call.count() != 2)
            return call.wrongCount(2);
        std::string host;
        unsigned short port = 0;
        if (!luaval_to_std_string(L, 2, &host) || !luaval_to_ushort(L, 3, &port))
            return call.invalidArguments();
        // The host is passed as a C string that is valid only for this call, and the port must fit
        // an unsigned short. The return value is Connect's result as a number.
        return call.returnNumber(call.object<netClient>()->Connect(host.c_str(), port));
    });
}

int lua_mmorpg_netmessage_netClient_Disconnect(lua_State* L) {
    return bind(L, kNetClient, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        call.object<netClient>()->Disconnect();
        return call.returnSelf();
    });
}

int lua_mmorpg_netmessage_netClient_IsConnected(lua_State* L) {
    return bind(L, kNetClient, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnBoolean(call.object<netClient>()->IsConnected());
    });
}

int lua_mmorpg_netmessage_netClient_Tick(lua_State* L) {
    return bind(L, kNetClient, __func__, [L](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        netClient* client = call.object<netClient>();
        // Handlers that run empty this call's stack, and one may free the client: its handle is
        // kept aside and returned as it is then.
        lua_pushvalue(L, 1);
        // The registry reference keeps the userdata alive and reachable for as long as Tick runs,
        // whatever the handlers do to the stack.
        const int self = luaL_ref(L, LUA_REGISTRYINDEX);
        client->Tick();
        // The handle is pushed again from the registry and the reference is released at once, so
        // nothing outlives the call.
        lua_rawgeti(L, LUA_REGISTRYINDEX, self);
        luaL_unref(L, LUA_REGISTRYINDEX, self);
        return call.returnValues(1);
    });
}

int lua_mmorpg_netmessage_netClient_SendNetMessage(lua_State* L) {
    return bind(L, kNetClient, __func__, [L](Call& call) {
        // There are two forms. (message) sends a netMessage handle. (msgId, p1, p2, p3, p4) sends
        // from an unsigned id and four int32 values. Any other count, or a failed conversion in
        // either form, gets the count error naming 1.
        const int count = call.count();
        netClient* client = call.object<netClient>();
        if (count == 1) {
            netMessage* message = nullptr;
            // A nil handle can convert with a null result, so the null test keeps the dereference
            // below from running on it.
            if (!luaval_to_object<netMessage>(L, 2, "netMessage", &message) || message == nullptr)
                return call.wrongCount(1);
            return call.returnNumber(client->SendNetMessage(*message));
        }
        uint32_t msgId = 0;
        int32_t params[4] = {};
        // msgId is read as unsigned 32-bit and the four parameters as signed. Indexes 3 to 6 hold
        // p1 to p4.
        if (count != 5 || !luaval_to_uint32(L, 2, &msgId))
            return call.wrongCount(1);
        for (int i = 0; i < 4; ++i) {
            if (!luaval_to_int32(L, i + 3, &params[i]))
                return call.wrongCount(1);
        }
        return call.returnNumber(
            client->SendNetMessage(msgId, params[0], params[1], params[2], params[3]));
    });
}

int lua_mmorpg_netmessage_netClient_GetClientSocketError(lua_State* L) {
    return bind(L, kNetClient, __func__, [](Call& call) {
        return getNumber<netClient>(
            call, [](netClient* client) { return client->GetClientSocketError(); });
    });
}

// Both plain setters use setInt32: one int32 argument, handed to the client, then self is
// returned.
int lua_mmorpg_netmessage_netClient_SetNetMessageTypeSData(lua_State* L) {
    return bind(L, kNetClient, __func__, [](Call& call) {
        return setInt32<netClient>(
            call, [](netClient* client, int32_t value) { client->SetNetMessageTypeSData(value); });
    });
}

int lua_mmorpg_netmessage_netClient_GetNetMessageTypeSData(lua_State* L) {
    return bind(L, kNetClient, __func__, [](Call& call) {
        return getNumber<netClient>(
            call, [](netClient* client) { return client->GetNetMessageTypeSData(); });
    });
}

int lua_mmorpg_netmessage_netClient_SetNetServerKey(lua_State* L) {
    return bind(L, kNetClient, __func__, [](Call& call) {
        return setInt32<netClient>(
            call, [](netClient* client, int32_t value) { client->SetNetServerKey(value); });
    });
}

int lua_mmorpg_netmessage_netClient_GetNetServerKey(lua_State* L) {
    return bind(L, kNetClient, __func__, [](Call& call) {
        return getNumber<netClient>(call,
                                    [](netClient* client) { return client->GetNetServerKey(); });
    });
}

int lua_mmorpg_netmessage_netClient_CleanAllMessageHandler(lua_State* L) {
    return bind(L, kNetClient, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        call.object<netClient>()->CleanAllMessageHandler();
        return call.returnSelf();
    });
}

} // namespace

// new is static. collect<netMessage> is the class's collector, so a message lives as long as the
// Lua side holds a handle to it.
int lua_register_netMessage(lua_State* L) {
    registerClass<netMessage>(
        L, kNetMessage, "",
        {{"new", lua_mmorpg_netmessage_netMessage_constructor, MethodKind::Static},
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

// Unlike netMessage, no collector is passed, so free is the scripts' way to release a client.
int lua_register_netClient(lua_State* L) {
    registerClass<netClient>(
        L, kNetClient, "",
        {{"new", lua_mmorpg_netmessage_netClient_constructor, MethodKind::Static},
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
