// The frame parser through real Ticks: the input is what a game server sends on a loopback
// connection. Handlers read every byte of every message and notice that reaches them.
#include "CCConsole.h"
#include "netClient.h"
#include "netMessage.h"
#include "netMessageHandler.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

constexpr int kMaxTicks = 1000;
constexpr int kConnectAttempts = 500;

class ReadingHandler : public netMessageHandler {
public:
    int32_t HandleNetMessage(netMessage* message) override {
        if (message->bodyLength > netMessage::kBodyArea)
            std::abort();
        for (uint32_t i = 0; i < message->bodyLength; ++i)
            checksum += message->body[i];
        checksum += static_cast<uint32_t>(message->header->param1);
        ++calls;
        return 1;
    }
    uint32_t checksum = 0;
    uint64_t calls = 0;
};

// Message ids the seeds use, the heartbeat and both local notices.
constexpr uint32_t kHandledIds[] = {0,
                                    1,
                                    2,
                                    3,
                                    7,
                                    100,
                                    netClient::kHeartbeatMsgId,
                                    netClient::kNotConnectedMsgId,
                                    netClient::kFrameErrorMsgId};

struct Server {
    Server() {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listener, 4) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            std::abort();
        port = ntohs(address.sin_port);
    }
    int listener = -1;
    uint16_t port = 0;
};

struct Fixture {
    Fixture() {
        cocos2d::setLogSink([](const std::string&) {});
        for (uint32_t id : kHandledIds)
            client.AddMessageHandler(id, &handler);
    }
    Server server;
    ReadingHandler handler;
    netClient client;
};

Fixture& fixture() {
    static Fixture* const shared = new Fixture();
    return *shared;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fixture& f = fixture();
    // A loaded machine can refuse a loopback connection for a moment (its short-lived ports all
    // waiting); that says nothing about the input, so the connection is tried again for a while.
    int attempts = 0;
    while (f.client.Connect("127.0.0.1", f.server.port) != 1) {
        if (++attempts == kConnectAttempts)
            std::abort();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const int peer = ::accept(f.server.listener, nullptr, nullptr);
    if (peer < 0)
        std::abort();
    ::fcntl(peer, F_SETFL, ::fcntl(peer, F_GETFL) | O_NONBLOCK);

    // Sends while the client ticks, then ticks until two Ticks in a row dispatch nothing.
    size_t sent = 0;
    int quietTicks = 0;
    for (int ticks = 0; f.client.IsConnected() && ticks < kMaxTicks && quietTicks < 2; ++ticks) {
        if (sent < size) {
            const ssize_t n = ::send(peer, data + sent, size - sent, MSG_NOSIGNAL);
            if (n > 0)
                sent += static_cast<size_t>(n);
        }
        const uint64_t before = f.handler.calls;
        f.client.Tick();
        quietTicks = sent == size && f.handler.calls == before ? quietTicks + 1 : 0;
    }
    // The client closes first, so the short-lived port it leaves waiting can be used again.
    f.client.Disconnect();
    ::close(peer);
    return 0;
}
