#pragma once

#include "netClientHolder.h"
#include "netMessageHandler.h"
#include "netMessageWatcher.h"

#include <cstdint>
#include <map>
#include <vector>

class netClient;

// Runs the scripts' Lua functions for the messages of one netClient, by message id. It
// registers itself with the client once per id and keeps its table across Lua-state restarts.
class LuaNetworkController : public netMessageHandler,
                             public netClientHolder,
                             public netMessageWatcher {
public:
    // Made on first use; never freed.
    static LuaNetworkController* Inst();

    // A non-null client other than the current one becomes the client; registrations already
    // made stay with the client they were made with.
    void SetNetClientPtr(netClient* client);
    // Forgets a client that is going away.
    void ForgetNetClient(netClient* client) override;
    netClient* GetNetClientPtr() const { return client; }

    // Nothing is stored while there is no client.
    void RegisterLuaHandler(uint32_t msgId, int32_t handler);
    bool IsRegisterLuaHandler(uint32_t msgId) const;
    // Releases every Lua handler; asked for while handlers run, it happens when they are done.
    void UnregisterAllLuaHandler();

    // Calls each Lua function of the message's id with the message: 1, or -1 when none.
    int32_t HandleNetMessage(netMessage* message) override;
    // The scripts' handle on a message that the functions were given reaches nothing from now
    // on: the client's message is gone.
    void MessageGone(netMessage* message) override;

    // Builds and sends one message through the client; nothing without a client, or when the
    // body does not fit a message.
    void SendMsg(int32_t msgId, int32_t recog, int32_t param1, int32_t param2, int32_t param3,
                 const char* body, uint32_t bodyLength);

private:
    LuaNetworkController();

    netClient* client = nullptr;
    std::multimap<uint32_t, int32_t> luaHandlers;
    bool clearPending = false;
    int handleDepth = 0;
    // Messages pushed to Lua that their client still holds; a Tick run from a handler adds one.
    std::vector<netMessage*> pushedMessages;
};
