#pragma once

// A headless client launched once per fuzzing process, with the start-up's search paths,
// resolution order and file-layer key/sign pairs, and its log silenced.
#include "CCConsole.h"
#include "HostHarness.h"

#include <string>

namespace fuzzsupport {

inline testsupport::HostHarness& host() {
    static testsupport::HostHarness launched;
    static const bool ready = [] {
        launched.writeLauncherFile("scripts/main.lua", "");
        launched.launch();
        // The harness keeps log lines; millions of inputs would fill the memory with them.
        cocos2d::setLogSink([](const std::string&) {});
        return true;
    }();
    (void)ready;
    return launched;
}

} // namespace fuzzsupport
