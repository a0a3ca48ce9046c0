#pragma once

#include <cstdint>
#include <vector>

// The receive buffer of a netClient: the bytes received and not yet parsed lie between the read
// and the write offset, the free tail behind them. Offsets 0 to 7 are never used; both offsets
// return to 8 whenever everything is consumed. The buffer grows, never shrinks, and never past
// its limit.
class netRecvBuffer {
public:
    static constexpr uint32_t kEmptyOffset = 8;
    static constexpr uint32_t kInitialSize = 0x400008;
    // Room is made before a receive when the free tail is this small or smaller.
    static constexpr uint32_t kCompactThreshold = 1024;
    static constexpr uint32_t kGrowthStep = 2048;

    // limit: the size the buffer never grows past, at least kInitialSize.
    explicit netRecvBuffer(uint32_t limit);

    uint32_t Size() const { return static_cast<uint32_t>(bytes.size()); }
    uint32_t ReadPos() const { return readPos; }
    uint32_t WritePos() const { return writePos; }
    uint32_t UnparsedLength() const { return writePos - readPos; }
    const char* Unparsed() const { return bytes.data() + readPos; }
    uint32_t FreeTailLength() const { return Size() - writePos; }
    char* FreeTail() { return bytes.data() + writePos; }

    // Before every receive: when the free tail is kCompactThreshold bytes or less, the unparsed
    // bytes move to offset 8 if that frees at least kGrowthStep bytes at the tail; otherwise the
    // buffer grows to kGrowthStep bytes behind them. False, and nothing changes, when that growth
    // would pass the limit.
    bool MakeRoom();
    // count received bytes were written into the free tail.
    void Commit(uint32_t count) { writePos += count; }
    // count bytes at the read offset are used up: the offset moves on, or when they were all
    // that was unparsed, both offsets return to 8.
    void Consume(uint32_t count);
    void Clear() { readPos = writePos = kEmptyOffset; }
    // A frame of length bytes begins at the read offset: when it could not fit even with the
    // unparsed bytes moved to offset 8, they move there and the buffer grows at once to hold the
    // whole frame (within the limit), so that it is received without waiting on growth steps.
    void HoldFrame(uint32_t length);

private:
    void MoveUnparsedToFront();
    void Resize(uint32_t size);

    std::vector<char> bytes;
    uint32_t readPos = kEmptyOffset;
    uint32_t writePos = kEmptyOffset;
    const uint32_t limit;
};
