#pragma once

class netMessage;

// Anyone who hands the messages that a netClient dispatches on to others (the scripts): told
// when such a message is gone, at the end of the parse or notice that made it, so that nothing
// handed on keeps reaching it.
class netMessageWatcher {
public:
    virtual void MessageGone(netMessage* message) = 0;

protected:
    ~netMessageWatcher() = default;
};
