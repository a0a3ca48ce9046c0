#pragma once

#include <cstdint>

// The frame header: nine little-endian 32-bit integers, the same bytes in memory and (before
// encoding) on the wire.
struct netMessageHeader {
    int32_t recog;
    int32_t msgId;
    int32_t param1;
    int32_t param2;
    int32_t param3;
    int32_t param4;
    int32_t compressFlag;
    uint32_t dataLen;
    int32_t seqNo;
};

static_assert(sizeof(netMessageHeader) == 36, "the header is 36 bytes on the wire");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the header is copied to and from the wire as it lies in memory");
