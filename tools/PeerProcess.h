#pragma once

// What the example's peer processes share: how they tell the starting script their port and
// how they learn that it wants them to stop.
#include <string>

namespace examplepeers {

// Blocks SIGINT and SIGTERM in this thread and in every thread started after it, so that only
// waitForStop (or stopRequested) sees them.
void blockStopSignals();
// Waits until SIGINT or SIGTERM arrives.
void waitForStop();
// True once SIGINT or SIGTERM has arrived; waits at most the given milliseconds for one.
bool stopRequested(int waitMilliseconds);

// Writes the text into path through a temporary file, so that a reader never sees it half done.
bool publish(const std::string& path, const std::string& text);

} // namespace examplepeers
