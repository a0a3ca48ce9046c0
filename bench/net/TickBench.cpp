// Frames parsed and dispatched per second through netClient::Tick, read from a loopback peer.
#include "AllocationCounter.h"
#include "CCLuaEngine.h"
#include "CCRef.h"
#include "CCScriptSupport.h"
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
std::string frameBatch(int frames) {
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
    for (int i = 0; i < frames; ++i)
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

    // The server's end, which can stand in for the client's in a bare receive.
    int serverSide() const { return server; }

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

// Sends batches and ticks until each is dispatched, draining the autorelease pool after every
// batch as the end of a frame does.
void runBatches(benchmark::State& state, Loopback& loopback, const CountingHandler& handler,
                int framesPerBatch) {
    const std::string batch = frameBatch(framesPerBatch);
    const long before = allocationCount();
    for (auto _ : state) {
        const int64_t target = handler.count + framesPerBatch;
        loopback.write(batch);
        while (handler.count < target)
            loopback.client.Tick();
        cocos2d::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    const auto frames = static_cast<int64_t>(state.iterations()) * framesPerBatch;
    state.SetItemsProcessed(frames);
    state.counters["allocations_per_frame"] =
        static_cast<double>(allocationCount() - before) / static_cast<double>(frames);
}

lua_State* luaWithNetClasses() {
    lua_State* L = cocos2d::LuaEngine::getInstance()->getLuaStack()->getLuaState();
    static const bool registered = [L] {
        // As at start-up: the Lua engine is the script engine, which hears of destroyed objects.
        cocos2d::ScriptEngineManager::getInstance()->setScriptEngine(
            cocos2d::LuaEngine::getInstance());
        luabinding::beginGlobalBlock(L);
        lua_register_netMessage(L);
        lua_register_netClient(L);
        lua_register_LuaNetworkController(L);
        lua_register_LightBuffer(L);
        luabinding::endGlobalBlock(L);
        return true;
    }();
    (void)registered;
    return L;
}

// The frames reach a native counting handler, and with a Lua function from source also the
// Lua handler; the difference between the two is the Lua dispatch.
void tick(benchmark::State& state, const char* luaHandler, int framesPerBatch = kFramesPerBatch) {
    Loopback loopback;
    CountingHandler handler;
    loopback.client.AddMessageHandler(kMsgId, &handler);
    LuaNetworkController* controller = LuaNetworkController::Inst();
    if (luaHandler != nullptr) {
        lua_State* L = luaWithNetClasses();
        controller->SetNetClientPtr(&loopback.client);
        luaL_dostring(L, luaHandler);
        controller->RegisterLuaHandler(kMsgId, toluafix_ref_function(L, lua_gettop(L), 0));
        lua_settop(L, 0);
    }
    runBatches(state, loopback, handler, framesPerBatch);
    controller->UnregisterAllLuaHandler();
}

void TickNativeHandler(benchmark::State& state) {
    tick(state, nullptr);
}
void TickLuaEmptyHandler(benchmark::State& state) {
    tick(state, "return function(m) end");
}
void TickLuaHeaderHandler(benchmark::State& state) {
    tick(state, "sum = 0 return function(m) sum = sum + m:GetHeader().param1 end");
}
void TickLuaHeaderAndBodyHandler(benchmark::State& state) {
    tick(state, "sum = 0 return function(m) sum = sum + m:GetHeader().param1 m:GetData() end");
}
// A frame at a time, as a quiet server sends them: what each Tick costs beside its frames (the
// receive, and the message's handle, which goes with the Tick) weighs in full.
void TickNativeHandlerOneFrame(benchmark::State& state) {
    tick(state, nullptr, 1);
}
void TickLuaEmptyHandlerOneFrame(benchmark::State& state) {
    tick(state, "return function(m) end", 1);
}

// A Tick with nothing to receive, beside the one receive that it cannot do without (on the other
// end of the same connection).
void TickIdle(benchmark::State& state) {
    Loopback loopback;
    const long before = allocationCount();
    for (auto _ : state)
        loopback.client.Tick();
    state.counters["allocations_per_tick"] = benchmark::Counter(
        static_cast<double>(allocationCount() - before), benchmark::Counter::kAvgIterations);
}

void BareReceive(benchmark::State& state) {
    Loopback loopback;
    char byte = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(::recv(loopback.serverSide(), &byte, 1, MSG_DONTWAIT));
}

// The reference: a protected call of an empty Lua function with one userdata argument, as bare
// as the Lua API allows.
void BareLuaCall(benchmark::State& state) {
    lua_State* L = luaWithNetClasses();
    luaL_dostring(L, "return function(m) end");
    netMessage message;
    tolua_pushusertype(L, &message, "netMessage");
    for (auto _ : state) {
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 2);
        lua_pcall(L, 1, 1, 0);
        lua_settop(L, 2);
    }
    lua_settop(L, 0);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

} // namespace

BENCHMARK(TickNativeHandler);
BENCHMARK(TickLuaEmptyHandler);
BENCHMARK(TickLuaHeaderHandler);
BENCHMARK(TickLuaHeaderAndBodyHandler);
BENCHMARK(TickNativeHandlerOneFrame);
BENCHMARK(TickLuaEmptyHandlerOneFrame);
BENCHMARK(BareLuaCall);
BENCHMARK(TickIdle);
BENCHMARK(BareReceive);
