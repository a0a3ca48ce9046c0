/*
 * The vector's size is the usable area. Compacting moves the unparsed bytes down to offset 8, and
 * growth resizes the vector; after construction, every size change goes through Resize, so the
 * limit holds.
 */
#include "netRecvBuffer.h"

#include <algorithm>
#include <cstring>

netRecvBuffer::netRecvBuffer(uint32_t limit) : bytes(kInitialSize, 0), limit(limit) {}

bool netRecvBuffer::MakeRoom() {
    if (FreeTailLength() > kCompactThreshold)
        return true;
    // Example: with size 0x400008, readPos 0x3FF000 and writePos 0x400000, the tail is 8 bytes but
    // 0x3FF008 bytes become free, so the 4096 unparsed bytes move to offset 8 rather than the
    // buffer growing.
    if (FreeTailLength() + readPos >= kGrowthStep + kEmptyOffset) {
        MoveUnparsedToFront();
        return true;
    }
    // The sum is computed in 64 bits, so a writePos near the 32-bit range cannot wrap below the
    // limit.
    if (static_cast<uint64_t>(writePos) + kGrowthStep > limit)
        return false;
    Resize(writePos + kGrowthStep);
    return true;
}

void netRecvBuffer::Consume(uint32_t count) {
    // Consuming everything puts both offsets back at 8, so the whole tail is free again without
    // any copy.
    if (count < UnparsedLength())
        readPos += count;
    else
        Clear();
}

void netRecvBuffer::HoldFrame(uint32_t length) {
    // The frame is compared with the whole usable area, not the free tail; when it fits there,
    // MakeRoom's compaction makes room as receives arrive.
    if (length <= Size() - kEmptyOffset)
        return;
    MoveUnparsedToFront();
    Resize(std::min(kEmptyOffset + length, limit));
}

void netRecvBuffer::MoveUnparsedToFront() {
    std::memmove(bytes.data() + kEmptyOffset, bytes.data() + readPos, UnparsedLength());
    writePos = UnparsedLength() + kEmptyOffset;
    readPos = kEmptyOffset;
}

void netRecvBuffer::Resize(uint32_t size) {
    // Memory at least doubles, so that steps do not copy the buffer each time, but never passes
    // the limit.
    if (size > bytes.capacity())
        bytes.reserve(std::min<size_t>(limit, std::max<size_t>(size, 2 * bytes.capacity())));
    bytes.resize(size, 0);
}
