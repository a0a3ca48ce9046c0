/*
 * Runs the Lua functions registered for a netClient's message ids. The controller registers itself
 * with the client once per id and keeps the Lua function references in a multimap, so one id can
 * have several functions. Each message it hands to Lua is recorded until the client reports it
 * gone, and then its Lua userdata is cut off. A clear asked for while functions run waits for
 * handleDepth to return to zero, through clearPending.
 */
#include "LuaNetworkController.h"

#include "CCLuaEngine.h"
#include "LuaBinding.h"
#include "netClient.h"
#include "tolua_fix.h"

#include <algorithm>

namespace {

// The frames of one Tick share one message object, so after the first its userdata is in the box
// already: it is pushed without a lookup by name.
const toluafix_typeslot kMessageType{"netMessage"};

} // namespace

LuaNetworkController* LuaNetworkController::Inst() {
    static LuaNetworkController* instance = new LuaNetworkController();
    return instance;
}

LuaNetworkController::LuaNetworkController() {
    // Registered as holder and watcher so that the client can drop its pointer here and report
    // spent messages.
    netClient::AddHolder(this);
    netClient::AddMessageWatcher(this);
    pushedMessages.reserve(4);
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
    // Only an id's first function registers the controller with the client; later functions of
    // that id share that registration.
    if (luaHandlers.find(msgId) == luaHandlers.end())
        client->AddMessageHandler(msgId, this);
    luaHandlers.emplace(msgId, handler);
}

bool LuaNetworkController::IsRegisterLuaHandler(uint32_t msgId) const {
    return luaHandlers.find(msgId) != luaHandlers.end();
}

void LuaNetworkController::UnregisterAllLuaHandler() {
    // Clearing now would invalidate the iterator that HandleNetMessage is walking, so the clear
    // runs once its depth is back to zero.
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
    // lower_bound gives the id's first entry. The message is recorded once, and only when some
    // function will get it, so that MessageGone has something to cut off.
    auto it = luaHandlers.lower_bound(msgId);
    if (it != luaHandlers.end() && it->first == msgId &&
        std::find(pushedMessages.begin(), pushedMessages.end(), message) == pushedMessages.end())
        pushedMessages.push_back(message);
    ++handleDepth;
    // Entries added for this id while the functions run are reached by this walk too.
    for (; it != luaHandlers.end() && it->first == msgId; ++it) {
        cocos2d::LuaStack* stack = cocos2d::LuaEngine::getInstance()->getLuaStack();
        toluafix_pushusertype(stack->getLuaState(), message, kMessageType);
        stack->executeFunctionByHandler(it->second, 1);
        // Set once any function has run, whatever that function returned.
        result = 1;
    }
    --handleDepth;
    if (handleDepth == 0 && clearPending) {
        clearPending = false;
        UnregisterAllLuaHandler();
    }
    return result;
}

void LuaNetworkController::MessageGone(netMessage* message) {
    const auto pushed = std::find(pushedMessages.begin(), pushedMessages.end(), message);
    if (pushed == pushedMessages.end())
        return;
    pushedMessages.erase(pushed);
    // Lua may keep the userdata longer than the message lives; once cut off, that userdata no
    // longer reaches the message.
    luabinding::cutOffFromLua(message, kMessageType.luaType());
}

void LuaNetworkController::SendMsg(int32_t msgId, int32_t recog, int32_t param1, int32_t param2,
                                   int32_t param3, const char* body, uint32_t bodyLength) {
    if (client == nullptr)
        return;
    netMessage message(msgId, param1, param2, param3, client->GetNetMessageTypeSData(), recog);
    // A body that WriteData takes only in part drops the whole message; an empty body skips the
    // write.
    if (bodyLength != 0 && message.WriteData(body, bodyLength) != static_cast<int32_t>(bodyLength))
        return;
    client->SendNetMessage(message);
}
