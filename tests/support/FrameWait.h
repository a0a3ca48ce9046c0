#pragma once

#include "HostHarness.h"

#include <chrono>
#include <thread>

namespace testsupport {

// Steps frames until done() holds; false when the limit passes first.
template <class Done>
bool stepFramesUntil(HostHarness& host, Done done,
                     std::chrono::milliseconds limit = std::chrono::seconds(15)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        host.stepFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Steps frames for a while, giving late reports their chance to arrive.
inline void stepFramesFor(HostHarness& host, std::chrono::milliseconds duration) {
    stepFramesUntil(
        host, [] { return false; }, duration);
}

} // namespace testsupport
