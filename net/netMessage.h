#pragma once

#include "netMessageHeader.h"
#include "netMessagePool.h"

#include <cstdint>

// A handle on one pooled block: the header, then the body. The handle owns its block and gives
// it back when destroyed; it is never copied.
class netMessage {
public:
    static constexpr uint32_t kCapacity = netMessagePool::kBlockSize;
    static constexpr uint32_t kBodyArea = kCapacity - sizeof(netMessageHeader);

    // msgId -1, every other field but seqNo 0.
    netMessage();
    netMessage(int32_t msgId, int32_t param1, int32_t param2, int32_t param3, int32_t param4,
               int32_t recog);
    ~netMessage();
    netMessage(const netMessage&) = delete;
    netMessage& operator=(const netMessage&) = delete;

    // Appends count bytes to the body: count, or 0 (count 0 or above the block size) or -1
    // (no room) with nothing copied.
    int32_t WriteData(const void* source, uint32_t count);

    netMessageHeader* header;
    void* block;
    uint32_t capacity = kCapacity;
    unsigned char* body;
    uint32_t bodyLength = 0;
};
