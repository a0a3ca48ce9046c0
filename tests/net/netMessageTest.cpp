/*
 * Checks a pool that lends fixed-size blocks and grows when every block is lent, and a message
 * type that puts its header at the start of a pooled block with the body right after it. The pool
 * tests keep pools of their own. The message tests draw on the process's pool, so a block a
 * message gives back when it ends is the next one lent. Blocks given back through GiveBlock are
 * lent again last in, first out, across every chunk the pool has added.
 */
#include "netMessage.h"
#include "netMessagePool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

// The process's pool has grown as far as earlier tests took it; each of these makes its own.
TEST(netMessagePool, GrowsByHalfItsBlockCountWhenEveryBlockIsLent) {
    netMessagePool own;
    netMessagePool* pool = &own;
    ASSERT_EQ(pool->GetBlockCount(), 4u);
    std::vector<void*> lent;
    // The counts grow by half, rounded up: at 9 blocks the tenth take adds 5 to give 14, and at 14
    // the fifteenth adds 7 to give 21.
    const std::pair<size_t, uint32_t> steps[] = {{4, 4}, {5, 6}, {7, 9}, {10, 14}, {15, 21}};
    for (const auto& [taken, blockCount] : steps) {
        while (lent.size() < taken)
            lent.push_back(pool->TakeBlock());
        EXPECT_EQ(pool->GetBlockCount(), blockCount) << "after " << taken << " blocks";
    }
    for (void* block : lent)
        pool->GiveBlock(block);
}

TEST(netMessagePool, BlocksOfEveryChunkComeBackAndAreLentAgainLastInFirstOut) {
    netMessagePool own;
    netMessagePool* pool = &own;
    std::vector<void*> lent;
    for (int i = 0; i < 14; ++i) {
        lent.push_back(pool->TakeBlock());
        // Filling the whole block checks that each lent block has kBlockSize bytes of its own, and
        // it overwrites whatever link word the block held while free.
        std::memset(lent.back(), 0xA5, netMessagePool::kBlockSize);
    }
    const std::set<void*> distinct(lent.begin(), lent.end());
    EXPECT_EQ(distinct.size(), lent.size());
    for (void* block : lent)
        pool->GiveBlock(block);

    // The free list runs through the link words of blocks in all chunks.
    for (auto it = lent.rbegin(); it != lent.rend(); ++it)
        EXPECT_EQ(pool->TakeBlock(), *it);
    // Fourteen blocks were already there, so taking them all again adds no chunk.
    EXPECT_EQ(pool->GetBlockCount(), 14u);
    for (void* block : lent)
        pool->GiveBlock(block);
    // A null block is expected to be ignored: the next take still returns the last block given
    // back.
    pool->GiveBlock(nullptr);
    EXPECT_EQ(pool->TakeBlock(), lent.back());
}

TEST(netMessage, ConstructorsSetTheHeaderAndAnEmptyBody) {
    const netMessage plain;
    EXPECT_EQ(plain.header->msgId, -1);
    for (int32_t field : {plain.header->recog, plain.header->param1, plain.header->param2,
                          plain.header->param3, plain.header->param4, plain.header->compressFlag})
        EXPECT_EQ(field, 0);
    EXPECT_EQ(plain.header->dataLen, 0u);
    EXPECT_EQ(plain.bodyLength, 0u);
    // Capacity covers the whole block, so the 36-byte header leaves 4194304 - 36 = 4194268 bytes
    // of body.
    EXPECT_EQ(plain.capacity, 4194304u);
    EXPECT_EQ(plain.body, reinterpret_cast<unsigned char*>(plain.header) + 36);

    const netMessage fields(7, 1, 2, 3, 4, 5);
    const netMessageHeader& header = *fields.header;
    EXPECT_EQ((std::vector<int32_t>{header.msgId, header.param1, header.param2, header.param3,
                                    header.param4, header.recog, header.compressFlag}),
              (std::vector<int32_t>{7, 1, 2, 3, 4, 5, 0}));
    EXPECT_EQ(header.dataLen, 0u);
    EXPECT_EQ(fields.bodyLength, 0u);
}

TEST(netMessage, BlockGoesBackWithItsBytesWhenTheMessageEnds) {
    void* block = nullptr;
    {
        netMessage message;
        block = message.block;
        ASSERT_EQ(message.WriteData("left over", 9), 9);
    }
    const netMessage next;
    EXPECT_EQ(next.block, block);
    EXPECT_EQ(std::memcmp(next.body, "left over", 9), 0);
}

TEST(netMessage, WriteDataAppendsOnlyWhatFitsTheBodyArea) {
    std::vector<unsigned char> source(netMessage::kCapacity + 1, 0x42);
    netMessage message;
    EXPECT_EQ(message.WriteData(source.data(), 0), 0);
    // A length past the space left returns 0 and writes nothing, while a write once the area is
    // full returns -1.
    EXPECT_EQ(message.WriteData(source.data(), 4194305), 0);
    EXPECT_EQ(message.bodyLength, 0u);
    EXPECT_EQ(message.WriteData(source.data(), 4194268), 4194268);
    EXPECT_EQ(message.WriteData(source.data(), 1), -1);
    EXPECT_EQ(message.bodyLength, 4194268u);

    netMessage appended;
    EXPECT_EQ(appended.WriteData("ab", 2), 2);
    EXPECT_EQ(appended.WriteData("cd", 2), 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(appended.body), appended.bodyLength), "abcd");
}
