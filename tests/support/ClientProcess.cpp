#include "ClientProcess.h"

#include <cstdio>
#include <sys/wait.h>

namespace testsupport {

ClientRun runClientIn(const std::string& binary, const std::string& folder) {
    const std::string command = "cd " + folder +
                                " && env -u DISPLAY -u WAYLAND_DISPLAY timeout 60 " + binary +
                                " 2>/dev/null";
    ClientRun run{-1, ""};
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr)
        run.output += buffer;
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace testsupport
