#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

struct ClientRun {
    int status; // the exit status (124 when it ran out of time), -1 when a signal ended it
    std::string output;
};

// The client binary started in a folder without a display, as a child process; its standard
// output and standard error are read while it runs. A client still running when this goes is
// killed.
class ClientProcess {
public:
    // extraEnvironment: NAME=VALUE entries added to the display-less environment (a display to
    // name, say).
    ClientProcess(const std::string& binary, const std::string& folder,
                  const std::vector<std::string>& extraEnvironment = {});
    ~ClientProcess();
    ClientProcess(const ClientProcess&) = delete;
    ClientProcess& operator=(const ClientProcess&) = delete;

    // Reads until a whole line of standard output equals line (without its line feed); false
    // when the client ends or the limit passes first.
    bool waitForLine(const std::string& line, std::chrono::milliseconds limit);
    void sendSignal(int number);
    // Stops reading standard output: the client's later writes to it find no reader.
    void closeOutput();
    // Reads until the client has ended; false when the limit passes first.
    bool waitForExit(std::chrono::milliseconds limit);

    // Once ended: the exit status, -1 when a signal ended it.
    int status() const { return _status; }
    const std::string& output() const { return _output; }
    const std::string& errors() const { return _errors; }

private:
    // Reads what the pipes hold until the deadline or until both are closed.
    void readUntil(std::chrono::steady_clock::time_point deadline, bool stopAtLine,
                   const std::string& line);
    bool hasLine(const std::string& line) const;

    pid_t _pid = -1;
    int _outputPipe = -1;
    int _errorPipe = -1;
    bool _ended = false;
    int _status = -1;
    std::string _output;
    std::string _errors;
};

// Runs the client in a folder until it ends; a client still running after 60 s (a loaded
// machine, a sanitizer build) is stopped.
ClientRun runClientIn(const std::string& binary, const std::string& folder);

} // namespace testsupport
