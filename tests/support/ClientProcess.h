#pragma once

#include <string>

namespace testsupport {

struct ClientRun {
    int status; // the exit status (124 when it ran out of time), -1 when a signal ended it
    std::string output;
};

// Runs the client binary in a folder without a display, its standard output captured; a client
// still running after 60 s (a loaded machine, a sanitizer build) is stopped.
ClientRun runClientIn(const std::string& binary, const std::string& folder);

} // namespace testsupport
