/*
 * Each message borrows one block from the process-wide pool for its whole lifetime. The header
 * sits at the start of the block, the body follows directly after it, and the destructor gives the
 * block back.
 */
#include "netMessage.h"

#include <cstring>

netMessage::netMessage() : netMessage(-1, 0, 0, 0, 0, 0) {}

netMessage::netMessage(int32_t msgId, int32_t param1, int32_t param2, int32_t param3,
                       int32_t param4, int32_t recog)
    : header(static_cast<netMessageHeader*>(netMessagePool::Inst()->TakeBlock())), block(header),
      body(reinterpret_cast<unsigned char*>(header) + sizeof(netMessageHeader)) {
    header->recog = recog;
    header->msgId = msgId;
    header->param1 = param1;
    header->param2 = param2;
    header->param3 = param3;
    header->param4 = param4;
    header->compressFlag = 0;
    header->dataLen = 0;
}

netMessage::~netMessage() {
    netMessagePool::Inst()->GiveBlock(block);
}

int32_t netMessage::WriteData(const void* source, uint32_t count) {
    if (count == 0 || count > kCapacity)
        return 0;
    // The body starts 36 bytes in, so room is capacity minus 36 minus bodyLength. Example: with an
    // empty body, 4194268 bytes fit, and a count of 4194300 passes the first check but returns -1.
    if (count > capacity - bodyLength - static_cast<uint32_t>(sizeof(netMessageHeader)))
        return -1;
    std::memcpy(body + bodyLength, source, count);
    bodyLength += count;
    return static_cast<int32_t>(count);
}
