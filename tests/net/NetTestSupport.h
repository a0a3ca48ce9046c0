#pragma once

// What the native network tests share: a handler that records what it is given, a replaceable
// clock, and polling of the client until something happens.
#include "GamePeer.h"
#include "netClient.h"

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

// Ticks until done() or about two seconds have passed; true when done() held.
bool tickUntil(netClient& client, const std::function<bool()>& done);

} // namespace nettest
