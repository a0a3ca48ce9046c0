#include "LuaNetworkController.h"

#include "CCLuaEngine.h"
#include "netClient.h"
#include "tolua_fix.h"

namespace {

constexpr const char* kMessageType = "netMessage";

// The registry key, by address, of what pushing a message needs in each state: the metatable of
// "netMessage" at [1] and the weak box of its userdata at [2].
char s_messageTypeKey;

// Leaves the table of s_messageTypeKey on the stack, made on first use; false (and nothing on
// the stack) while "netMessage" is not registered.
bool pushMessageType(lua_State* L) {
    lua_pushlightuserdata(L, &s_messageTypeKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
        return true;
    lua_pop(L, 1);
    luaL_getmetatable(L, kMessageType);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_createtable(L, 2, 0);
    lua_pushvalue(L, -2);
    lua_rawseti(L, -2, 1);
    lua_pushliteral(L, "tolua_ubox"); // the class's own box, else the common one
    lua_rawget(L, -3);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_pushliteral(L, "tolua_ubox");
        lua_rawget(L, LUA_REGISTRYINDEX);
    }
    lua_rawseti(L, -2, 2);
    lua_remove(L, -2);
    lua_pushlightuserdata(L, &s_messageTypeKey);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
    return true;
}

// Pushes the message as tolua++ would. A handler's message is the same object frame after frame,
// so its userdata is usually in the box with the right metatable: then it is pushed as it is,
// with no lookup by name; otherwise tolua++ makes or fixes it.
void pushMessage(lua_State* L, netMessage* message) {
    if (pushMessageType(L)) {
        lua_rawgeti(L, -1, 2);
        lua_pushlightuserdata(L, message);
        lua_rawget(L, -2); // types box userdata
        if (lua_isuserdata(L, -1) && lua_getmetatable(L, -1)) {
            lua_rawgeti(L, -4, 1);
            const bool known = lua_rawequal(L, -1, -2) != 0;
            lua_pop(L, 2);
            if (known) {
                lua_replace(L, -3);
                lua_pop(L, 1);
                return;
            }
        }
        lua_pop(L, 3);
    }
    tolua_pushusertype(L, message, kMessageType);
}

} // namespace

LuaNetworkController* LuaNetworkController::Inst() {
    static LuaNetworkController* instance = new LuaNetworkController();
    return instance;
}

LuaNetworkController::LuaNetworkController() {
    netClient::AddHolder(this);
}

void LuaNetworkController::SetNetClientPtr(netClient* newClient) {
    if (newClient != nullptr && newClient != client)
        client = newClient;
}

void LuaNetworkController::ForgetNetClient(netClient* oldClient) {
    if (client == oldClient)
        client = nullptr;
}

void LuaNetworkController::RegisterLuaHandler(uint32_t msgId, int32_t handler) {
    if (client == nullptr)
        return;
    if (luaHandlers.find(msgId) == luaHandlers.end())
        client->AddMessageHandler(msgId, this);
    luaHandlers.emplace(msgId, handler);
}

bool LuaNetworkController::IsRegisterLuaHandler(uint32_t msgId) const {
    return luaHandlers.find(msgId) != luaHandlers.end();
}

void LuaNetworkController::UnregisterAllLuaHandler() {
    if (handleDepth > 0) {
        clearPending = true;
        return;
    }
    cocos2d::LuaEngine* engine = cocos2d::LuaEngine::getInstance();
    for (const auto& [msgId, handler] : luaHandlers) {
        engine->removeScriptHandler(handler);
        if (client != nullptr)
            client->RemoveMessageHandler(msgId, this);
    }
    luaHandlers.clear();
}

int32_t LuaNetworkController::HandleNetMessage(netMessage* message) {
    if (luaHandlers.empty())
        return -1;
    const auto msgId = static_cast<uint32_t>(message->header->msgId);
    int32_t result = -1;
    ++handleDepth;
    // Entries added for this id while the functions run are reached by this walk too.
    for (auto it = luaHandlers.lower_bound(msgId); it != luaHandlers.end() && it->first == msgId;
         ++it) {
        cocos2d::LuaStack* stack = cocos2d::LuaEngine::getInstance()->getLuaStack();
        pushMessage(stack->getLuaState(), message);
        stack->executeFunctionByHandler(it->second, 1);
        result = 1;
    }
    --handleDepth;
    if (handleDepth == 0 && clearPending) {
        clearPending = false;
        UnregisterAllLuaHandler();
    }
    return result;
}

void LuaNetworkController::SendMsg(int32_t msgId, int32_t recog, int32_t param1, int32_t param2,
                                   int32_t param3, const char* body, uint32_t bodyLength) {
    if (client == nullptr)
        return;
    netMessage message(msgId, param1, param2, param3, client->GetNetMessageTypeSData(), recog);
    if (bodyLength != 0 && message.WriteData(body, bodyLength) != static_cast<int32_t>(bodyLength))
        return;
    client->SendNetMessage(message);
}
