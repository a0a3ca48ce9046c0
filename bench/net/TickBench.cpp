// Frames parsed and dispatched per second through netClient::Tick, read from a loopback peer.
#include "CCLuaEngine.h"
#include "LuaBindingSupport.h"
#include "LuaNetworkController.h"
#include "SixBitCodec.h"
#include "lua_lightbuffer.h"
#include "lua_netmessage.h"
#include "lua_network_ctl.h"
#include "netClient.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace {

constexpr int kFramesPerBatch = 256;
constexpr int32_t kMsgId = 5;

// A batch of frames as the server sends them: a 24-byte body, six-bit encoded.
std::string frameBatch() {
    const std::string body = "position 1234 5678 abcd";
    std::string text(Encoded6BitLength(static_cast<uint32_t>(body.size())), '\0');
    int32_t textLength = 0;
    Encode6BitBuf(reinterpret_cast<const unsigned char*>(body.data()), text.data(),
                  static_cast<uint32_t>(body.size()), &textLength);
    netMessageHeader header{0, kMsgId, 1, 2, 3, 4, 0, static_cast<uint32_t>(textLength), 0};
    std::string headerText(48, '\0');
    int32_t headerLength = 0;
    Encode6BitBuf(reinterpret_cast<const unsigned char*>(&header), headerText.data(), sizeof header,
                  &headerLength);
    std::string batch;
    for (int i = 0; i < kFramesPerBatch; ++i)
        batch += headerText + text;
    return batch;
}

// A connected client and the server's end of its connection.
class Loopback {
public:
    Loopback() {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener, 1);
        socklen_t length = sizeof address;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        client.Connect("127.0.0.1", ntohs(address.sin_port));
        server = ::accept(listener, nullptr, nullptr);
    }
    ~Loopback() {
        ::close(server);
        ::close(listener);
    }

    void write(const std::string& bytes) const {
        size_t sent = 0;
        while (sent < bytes.size())
            sent +=
                static_cast<size_t>(::send(server, bytes.data() + sent, bytes.size() - sent, 0));
    }

    netClient client;

private:
    int listener = -1;
    int server = -1;
};

class CountingHandler : public netMessageHandler {
public:
    int32_t HandleNetMessage(netMessage* message) override {
        count += message->bodyLength > 0 ? 1 : 0;
        return 1;
    }
    int64_t count = 0;
};

// Sends batches and ticks until each is dispatched; handled() tells how many frames so far.
template <class Handled>
void runBatches(benchmark::State& state, Loopback& loopback, Handled handled) {
    const std::string batch = frameBatch();
    for (auto _ : state) {
        const int64_t target = handled() + kFramesPerBatch;
        loopback.write(batch);
        while (handled() < target)
            loopback.client.Tick();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFramesPerBatch);
}

void TickNativeHandler(benchmark::State& state) {
    Loopback loopback;
    CountingHandler handler;
    loopback.client.AddMessageHandler(kMsgId, &handler);
    runBatches(state, loopback, [&] { return handler.count; });
}

void TickLuaHandler(benchmark::State& state) {
    lua_State* L = cocos2d::LuaEngine::getInstance()->getLuaStack()->getLuaState();
    luabinding::beginGlobalBlock(L);
    lua_register_netMessage(L);
    lua_register_netClient(L);
    lua_register_LuaNetworkController(L);
    lua_register_LightBuffer(L);
    luabinding::endGlobalBlock(L);

    Loopback loopback;
    LuaNetworkController* controller = LuaNetworkController::Inst();
    controller->SetNetClientPtr(&loopback.client);
    luaL_dostring(L, "handled = 0 "
                     "return function(m) handled = handled + m:GetHeader().param1 end");
    controller->RegisterLuaHandler(kMsgId, toluafix_ref_function(L, lua_gettop(L), 0));
    lua_settop(L, 0);
    runBatches(state, loopback, [L] {
        lua_getglobal(L, "handled");
        const auto handled = static_cast<int64_t>(lua_tonumber(L, -1));
        lua_pop(L, 1);
        return handled;
    });
    controller->UnregisterAllLuaHandler();
}

} // namespace

BENCHMARK(TickNativeHandler);
BENCHMARK(TickLuaHandler);
