#pragma once

// What the harnesses share: a silenced log, and a headless client launched once per fuzzing
// process, with the start-up's search paths, resolution order and file-layer key/sign pairs.
#include "CCConsole.h"
#include "HostHarness.h"

#include <string>

namespace fuzzsupport {

// Log lines are dropped: millions of inputs would fill the memory and the output with them.
inline void silenceLog() {
    cocos2d::setLogSink([](const std::string&) {});
}

inline testsupport::HostHarness& host() {
    static testsupport::HostHarness launched;
    static const bool ready = [] {
        launched.writeLauncherFile("scripts/main.lua", "");
        launched.launch();
        // The harness keeps the log lines it captures.
        silenceLog();
        return true;
    }();
    (void)ready;
    return launched;
}

} // namespace fuzzsupport
