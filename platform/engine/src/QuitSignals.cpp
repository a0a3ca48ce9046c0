#include "QuitSignals.h"

#include <csignal>

namespace cocos2d {

namespace {
constexpr int kQuitSignals[] = {SIGINT, SIGTERM};
constexpr int kQuitSignalCount = sizeof(kQuitSignals) / sizeof(kQuitSignals[0]);

volatile std::sig_atomic_t s_quitRequested = 0;
struct sigaction s_previous[kQuitSignalCount];
bool s_installed[kQuitSignalCount] = {};

void onQuitSignal(int number) {
    if (s_quitRequested == 0) {
        s_quitRequested = 1;
        return;
    }
    // The exit asked for is still running: the signal's default action ends the process.
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(number, &fallback, nullptr);
    raise(number);
}
} // namespace

QuitSignals::QuitSignals() {
    s_quitRequested = 0;
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    // Calls under way when a signal comes (a read, a sleep) go on rather than fail.
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < kQuitSignalCount; ++i) {
        sigaction(kQuitSignals[i], nullptr, &s_previous[i]);
        s_installed[i] = s_previous[i].sa_handler != SIG_IGN;
        if (s_installed[i])
            sigaction(kQuitSignals[i], &action, nullptr);
    }
}

QuitSignals::~QuitSignals() {
    for (int i = 0; i < kQuitSignalCount; ++i) {
        if (s_installed[i])
            sigaction(kQuitSignals[i], &s_previous[i], nullptr);
        s_installed[i] = false;
    }
}

bool QuitSignals::quitRequested() const {
    return s_quitRequested != 0;
}

} // namespace cocos2d
