/*
 * Runs the client binary as a child process in a given folder, with display variables stripped
 * from its environment, and collects its standard output and standard error through two pipes. The
 * constructor forks and execs. readUntil drains both pipes with poll until a deadline, until a
 * wanted line appears, or until both close, and waitForLine and waitForExit build on it. After
 * waitForExit reaps the child with waitpid, signals are no longer sent and the destructor no
 * longer kills.
 */
#include "ClientProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testsupport {

namespace {
using clock = std::chrono::steady_clock;

// The environment less the display, so that the client runs headless.
std::vector<std::string> headlessEnvironment() {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        // rfind with position 0 is a prefix test: it matches only at the start of the entry.
        if (text.rfind("DISPLAY=", 0) != 0 && text.rfind("WAYLAND_DISPLAY=", 0) != 0)
            entries.push_back(text);
    }
    return entries;
}

int remainingMilliseconds(clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
    // A passed deadline gives 0, which makes poll return at once rather than block.
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}
} // namespace

ClientProcess::ClientProcess(const std::string& binary, const std::string& folder,
                             const std::vector<std::string>& extraEnvironment) {
    int output[2];
    int errors[2];
    // O_CLOEXEC keeps the parent's pipe ends out of the exec'd program; dup2 gives the child
    // copies on descriptors 1 and 2 without that flag.
    if (pipe2(output, O_CLOEXEC) != 0)
        return;
    if (pipe2(errors, O_CLOEXEC) != 0) {
        close(output[0]);
        close(output[1]);
        return;
    }
    // Everything the child needs is made before the fork: after it only async-signal-safe calls.
    std::vector<std::string> environment = headlessEnvironment();
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    std::vector<char*> envp;
    for (const std::string& entry : environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(binary.c_str()), nullptr};

    _pid = fork();
    // In the child, a failed chdir, dup2 or execve ends it with status 127.
    if (_pid == 0) {
        if (chdir(folder.c_str()) != 0 || dup2(output[1], STDOUT_FILENO) < 0 ||
            dup2(errors[1], STDERR_FILENO) < 0)
            _exit(127);
        execve(binary.c_str(), argv, envp.data());
        _exit(127);
    }
    // The parent drops its write ends, so a read sees end of file once the child's copies are
    // closed.
    close(output[1]);
    close(errors[1]);
    if (_pid < 0) {
        close(output[0]);
        close(errors[0]);
        return;
    }
    _outputPipe = output[0];
    _errorPipe = errors[0];
}

ClientProcess::~ClientProcess() {
    if (_pid > 0 && !_ended) {
        kill(_pid, SIGKILL);
        waitpid(_pid, nullptr, 0);
    }
    for (int fd : {_outputPipe, _errorPipe}) {
        if (fd >= 0)
            close(fd);
    }
}

bool ClientProcess::hasLine(const std::string& line) const {
    const std::string whole = line + "\n";
    // A match must be a whole line ending in a line feed: with output "go\nready\n", "ready"
    // matches, but "read" does not, and neither does a "ready" still missing its line feed.
    return _output.rfind(whole, 0) == 0 || _output.find("\n" + whole) != std::string::npos;
}

void ClientProcess::readUntil(clock::time_point deadline, bool stopAtLine,
                              const std::string& line) {
    while (_outputPipe >= 0 || _errorPipe >= 0) {
        if (stopAtLine && hasLine(line))
            return;
        // A closed pipe is held as -1, which poll skips.
        pollfd fds[2] = {{_outputPipe, POLLIN, 0}, {_errorPipe, POLLIN, 0}};
        const int ready = poll(fds, 2, remainingMilliseconds(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return;
        int* pipes[2] = {&_outputPipe, &_errorPipe};
        std::string* texts[2] = {&_output, &_errors};
        for (int i = 0; i < 2; ++i) {
            if (fds[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t got = read(*pipes[i], buffer, sizeof buffer);
            if (got > 0) {
                texts[i]->append(buffer, static_cast<size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                close(*pipes[i]);
                *pipes[i] = -1;
            }
        }
    }
}

bool ClientProcess::waitForLine(const std::string& line, std::chrono::milliseconds limit) {
    readUntil(clock::now() + limit, true, line);
    return hasLine(line);
}

void ClientProcess::sendSignal(int number) {
    if (_pid > 0 && !_ended)
        kill(_pid, number);
}

void ClientProcess::closeOutput() {
    if (_outputPipe >= 0)
        close(_outputPipe);
    _outputPipe = -1;
}

bool ClientProcess::waitForExit(std::chrono::milliseconds limit) {
    if (_pid <= 0)
        return false;
    const auto deadline = clock::now() + limit;
    readUntil(deadline, false, "");
    // The pipes can close before the child ends, so the child is reaped with non-blocking waitpid
    // every 5 ms until the deadline.
    while (!_ended) {
        int status = 0;
        const pid_t done = waitpid(_pid, &status, WNOHANG);
        if (done == _pid) {
            _ended = true;
            _status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        if (clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

ClientRun runClientIn(const std::string& binary, const std::string& folder) {
    ClientProcess client(binary, folder);
    // A timed-out client is killed and reaped, and its run reports 124 with the output read so
    // far.
    if (!client.waitForExit(std::chrono::seconds(60))) {
        client.sendSignal(SIGKILL);
        client.waitForExit(std::chrono::seconds(60));
        return {124, client.output()};
    }
    return {client.status(), client.output()};
}

} // namespace testsupport
