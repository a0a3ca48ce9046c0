#pragma once

#include <cstdint>

class netMessage;

// Receives the messages and local notices that a netClient dispatches by message id.
class netMessageHandler {
public:
    // Greater than 0: handled.
    virtual int32_t HandleNetMessage(netMessage* message) = 0;
    virtual ~netMessageHandler() = default;
};
