#include "netRecvBuffer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr uint32_t kEmpty = netRecvBuffer::kEmptyOffset;
constexpr uint32_t kInitial = netRecvBuffer::kInitialSize;

// Receives count bytes of a counting pattern that goes on from the bytes before.
void receive(netRecvBuffer& buffer, uint32_t count) {
    char* tail = buffer.FreeTail();
    for (uint32_t i = 0; i < count; ++i)
        tail[i] = static_cast<char>((buffer.WritePos() + i) * 13);
    buffer.Commit(count);
}

std::string unparsed(const netRecvBuffer& buffer) {
    return std::string(buffer.Unparsed(), buffer.UnparsedLength());
}

// A buffer whose unparsed bytes begin at readPos and whose free tail is freeTail bytes long.
void arrange(netRecvBuffer& buffer, uint32_t readPos, uint32_t freeTail) {
    receive(buffer, buffer.Size() - freeTail - kEmpty);
    buffer.Consume(readPos - kEmpty);
}

TEST(netRecvBuffer, MakesRoomOnlyWhenTheFreeTailIs1024BytesOrLess) {
    netRecvBuffer buffer(2 * kInitial);
    arrange(buffer, kEmpty, 1025);
    EXPECT_TRUE(buffer.MakeRoom());
    EXPECT_EQ(buffer.Size(), kInitial);
    EXPECT_EQ(buffer.FreeTailLength(), 1025u);

    receive(buffer, 1);
    EXPECT_TRUE(buffer.MakeRoom());
    EXPECT_EQ(buffer.FreeTailLength(), 2048u);
}

// Moving the unparsed bytes to offset 8 is worth it when it frees 2,048 bytes at the tail, that
// is when the free tail and the read offset together make 2,056; one byte short, the buffer grows.
TEST(netRecvBuffer, MovesTheUnparsedBytesWhenThatFrees2048BytesElseGrows) {
    const struct {
        uint32_t readPos;
        uint32_t freeTail;
        bool moves;
    } cases[] = {{1032, 1024, true}, {1031, 1024, false}, {2056, 0, true}, {2055, 0, false}};
    for (const auto& arranged : cases) {
        SCOPED_TRACE(testing::Message() << arranged.readPos << " + " << arranged.freeTail);
        netRecvBuffer buffer(2 * kInitial);
        arrange(buffer, arranged.readPos, arranged.freeTail);
        const std::string before = unparsed(buffer);
        const uint32_t writePos = buffer.WritePos();

        EXPECT_TRUE(buffer.MakeRoom());
        EXPECT_EQ(unparsed(buffer), before);
        if (arranged.moves) {
            EXPECT_EQ(buffer.Size(), kInitial);
            EXPECT_EQ(buffer.ReadPos(), kEmpty);
            EXPECT_EQ(buffer.WritePos(), writePos - arranged.readPos + kEmpty);
        } else {
            EXPECT_EQ(buffer.Size(), writePos + 2048);
            EXPECT_EQ(buffer.ReadPos(), arranged.readPos);
            EXPECT_EQ(buffer.FreeTail()[2047], 0) << "new bytes are zero";
        }
    }
}

TEST(netRecvBuffer, ConsumingEverythingReturnsBothOffsetsTo8) {
    netRecvBuffer buffer(kInitial);
    receive(buffer, 100);
    buffer.Consume(48);
    EXPECT_EQ(buffer.ReadPos(), kEmpty + 48);
    buffer.Consume(52);
    EXPECT_EQ(buffer.ReadPos(), kEmpty);
    EXPECT_EQ(buffer.WritePos(), kEmpty);
}

TEST(netRecvBuffer, GrowsAtOnceForAFrameThatCouldNotFitOtherwise) {
    netRecvBuffer buffer(2 * kInitial);
    arrange(buffer, 5000, 3000);
    const std::string before = unparsed(buffer);

    buffer.HoldFrame(kInitial - kEmpty); // fits once moved to the front
    EXPECT_EQ(buffer.Size(), kInitial);
    EXPECT_EQ(buffer.ReadPos(), 5000u);

    const uint32_t frame = kInitial + 400000;
    buffer.HoldFrame(frame);
    EXPECT_EQ(buffer.Size(), kEmpty + frame);
    EXPECT_EQ(buffer.ReadPos(), kEmpty);
    EXPECT_EQ(unparsed(buffer), before);
    EXPECT_EQ(buffer.FreeTailLength(), frame - before.size());
}

TEST(netRecvBuffer, NeverGrowsPastItsLimit) {
    netRecvBuffer buffer(kInitial + 4096);
    arrange(buffer, kEmpty, 0);
    for (int step = 0; step < 2; ++step) {
        ASSERT_TRUE(buffer.MakeRoom());
        receive(buffer, buffer.FreeTailLength());
    }
    EXPECT_EQ(buffer.Size(), kInitial + 4096);
    EXPECT_FALSE(buffer.MakeRoom());
    EXPECT_EQ(buffer.Size(), kInitial + 4096);
    EXPECT_EQ(buffer.FreeTailLength(), 0u);
}

} // namespace
