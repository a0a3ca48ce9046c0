#pragma once

#include <cstdint>

// The process-wide pool of 4 MiB message blocks. Blocks are lent and given back in constant
// time; when none is free the pool grows by half its block count, rounded up. It never shrinks.
class netMessagePool {
public:
    static constexpr uint32_t kBlockSize = 0x400000;
    static constexpr uint32_t kInitialBlockCount = 4;

    // Made with four blocks on first use; never freed.
    static netMessagePool* Inst();

    // Lends one block and returns its payload address.
    void* TakeBlock();
    // Takes a block back (null does nothing); it is the next one lent.
    void GiveBlock(void* payload);

    uint32_t GetBlockCount() const { return first->blockCount; }

private:
    // The record at the start of every chunk; blockCount and freeHead are kept in the first.
    struct Chunk {
        uint32_t blockSize;
        uint32_t blockCount;
        void* freeHead;
        Chunk* nextChunk;
    };

    netMessagePool();
    // Adds a chunk of count blocks (0 is taken as 1) behind the first chunk.
    void Grow(uint32_t count);
    static Chunk* MakeChunk(uint32_t count);

    Chunk* first;
};
