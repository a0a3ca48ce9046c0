/*
 * Implements the shared network test helpers: the recording handler, the clock that replaces the
 * 64-bit time source, the bounded polling loop and the ClientTest fixture's setup and teardown.
 */
#include "NetTestSupport.h"

#include "LuaBridgeCtl.h"

#include <windows.h>

#include <chrono>
#include <thread>

namespace nettest {

int32_t RecordingHandler::HandleNetMessage(netMessage* message) {
    // Copies the header and the body out of the message; onMessage runs after the copy, and result
    // is what the dispatch gets back.
    seen.push_back({*message->header,
                    std::string(reinterpret_cast<char*>(message->body), message->bodyLength)});
    if (onMessage)
        onMessage(message);
    return result;
}

TestClock::TestClock() : _now(std::make_shared<int64_t>(1000000)) {
    // The source captures its own shared pointer, so advance changes what it returns, and the
    // value lives as long as the source does. It starts at 1000000.
    std::shared_ptr<int64_t> now = _now;
    win32::setTime64Source([now] { return *now; });
}

TestClock::~TestClock() {
    // Clears the source when the clock goes.
    win32::setTime64Source(nullptr);
}

bool tickUntil(netClient& client, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        client.Tick();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

void ClientTest::SetUp() {
    // One handler records all six ids, so seen keeps their order across frames and notices alike.
    for (uint32_t id : {5u, 7u, 3u, netClient::kHeartbeatMsgId, netClient::kNotConnectedMsgId,
                        netClient::kFrameErrorMsgId})
        client.AddMessageHandler(id, &handler);
}

void ClientTest::TearDown() {
    // Module switches 1 and 2 are set on the bridge's shared instance, so each test ends with both
    // off.
    for (int index : {1, 2})
        setSwitch(index, 0);
}

void ClientTest::connect() {
    ASSERT_EQ(client.Connect("127.0.0.1", peer.port()), 1);
    peer.accept();
}

std::vector<SentFrame> ClientTest::sentFrames() {
    return decodeFrames(peer.receiveAvailable());
}

std::vector<uint32_t> ClientTest::seenIds() const {
    std::vector<uint32_t> ids;
    for (const Received& received : handler.seen)
        ids.push_back(static_cast<uint32_t>(received.header.msgId));
    return ids;
}

void ClientTest::setSwitch(int index, int value) {
    LuaBridgeCtl::Inst()->SetModulesSwitch(index, value);
}

} // namespace nettest
