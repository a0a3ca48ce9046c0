#pragma once

class netClient;

// Anyone who keeps a netClient that the scripts handed it: told when the scripts free that
// client, so that it never hands out a client that no longer exists.
class netClientHolder {
public:
    virtual void ForgetNetClient(netClient* client) = 0;

protected:
    ~netClientHolder() = default;
};
