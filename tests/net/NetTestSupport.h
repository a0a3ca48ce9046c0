#pragma once

// What the native network tests share: a handler that records what it is given, a replaceable
// clock, and polling of the client until something happens.
#include "GamePeer.h"
#include "HostHarness.h"
#include "netClient.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace nettest {

struct Received {
    netMessageHeader header;
    std::string body;
};

class RecordingHandler : public netMessageHandler {
public:
    int32_t HandleNetMessage(netMessage* message) override;

    std::vector<Received> seen;
    int32_t result = 1;
    // Runs after recording, inside the dispatch.
    std::function<void(netMessage*)> onMessage;
};

// Replaces the calendar clock for the life of the object.
class TestClock {
public:
    TestClock();
    ~TestClock();
    void advance(int64_t seconds) { *_now += seconds; }

private:
    std::shared_ptr<int64_t> _now;
};

// Ticks about once a millisecond until done(), or for at most 30 s; true when done() held.
bool tickUntil(netClient& client, const std::function<bool()>& done);

// A client with a loopback peer, a recording handler for the ids 3, 5, 7, the heartbeat and
// both notices, captured log lines and a still clock; the module switches are off.
class ClientTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void connect();
    // What the peer has been sent, as frames.
    std::vector<SentFrame> sentFrames();
    std::vector<uint32_t> seenIds() const;
    void setSwitch(int index, int value);

    testsupport::LogCapture log;
    TestClock clock;
    GamePeer peer;
    netClient client;
    RecordingHandler handler;
};

} // namespace nettest
