/*
 * Keeps SIGINT and SIGTERM blocked so that they stay pending, and collects them synchronously with
 * sigwait or sigtimedwait. It publishes text by writing a sibling ".part" file and renaming it
 * over the path.
 */
#include "PeerProcess.h"

#include <csignal>
#include <cstdio>
#include <ctime>

namespace examplepeers {

namespace {

sigset_t stopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

} // namespace

void blockStopSignals() {
    const sigset_t signals = stopSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

void waitForStop() {
    const sigset_t signals = stopSignals();
    int received = 0;
    sigwait(&signals, &received);
}

bool stopRequested(int waitMilliseconds) {
    const sigset_t signals = stopSignals();
    // For example, 1500 ms becomes {1 s, 500000000 ns}, and 0 only polls for a signal already
    // pending.
    const timespec wait{waitMilliseconds / 1000, (waitMilliseconds % 1000) * 1000000L};
    return sigtimedwait(&signals, nullptr, &wait) > 0;
}

bool publish(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".part";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose is checked even after a short write. The rename happens only if both succeeded;
    // otherwise the ".part" file remains.
    return std::fclose(file) == 0 && written && std::rename(temporary.c_str(), path.c_str()) == 0;
}

} // namespace examplepeers
