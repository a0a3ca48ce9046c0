#pragma once

// SIGINT and SIGTERM for the application loop. Internal to the engine.
namespace cocos2d {

// While it lives, the first SIGINT or SIGTERM only asks the loop to end, so that the client
// leaves through its normal exit; a second one, while that exit runs, ends the process at once
// by the signal's default action. A signal that was ignored when it was made stays ignored.
// The handler only writes a flag (async-signal-safe); the loop reads it between frames.
class QuitSignals {
public:
    QuitSignals();
    // Puts back the actions found at construction: from then on a signal acts as it did before.
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    bool quitRequested() const;
};

} // namespace cocos2d
