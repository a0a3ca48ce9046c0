#include "NetTestSupport.h"

#include <windows.h>

#include <chrono>
#include <thread>

namespace nettest {

int32_t RecordingHandler::HandleNetMessage(netMessage* message) {
    seen.push_back({*message->header,
                    std::string(reinterpret_cast<char*>(message->body), message->bodyLength)});
    if (onMessage)
        onMessage(message);
    return result;
}

TestClock::TestClock() : _now(std::make_shared<int64_t>(1000000)) {
    std::shared_ptr<int64_t> now = _now;
    win32::setTime64Source([now] { return *now; });
}

TestClock::~TestClock() {
    win32::setTime64Source(nullptr);
}

bool tickUntil(netClient& client, const std::function<bool()>& done) {
    for (int i = 0; i < 2000; ++i) {
        client.Tick();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

} // namespace nettest
