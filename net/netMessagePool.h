#pragma once

#include <cstdint>

// A pool of 4 MiB message blocks; the process-wide one (Inst) serves every message. Blocks are
// lent and given back in constant time; when none is free the pool grows by half its block
// count, rounded up. It never shrinks.
class netMessagePool {
public:
    static constexpr uint32_t kBlockSize = 0x400000;
    static constexpr uint32_t kInitialBlockCount = 4;

    // The process's pool: made with four blocks on first use; never freed.
    static netMessagePool* Inst();

    // A pool of four blocks of its own; it frees its chunks when it goes.
    netMessagePool();
    ~netMessagePool();
    netMessagePool(const netMessagePool&) = delete;
    netMessagePool& operator=(const netMessagePool&) = delete;

    // Lends one block and returns its payload address.
    void* TakeBlock();
    // Takes a block back (null does nothing); it is the next one lent.
    void GiveBlock(void* payload);

    uint32_t GetBlockCount() const { return first->blockCount; }
    // False when the next TakeBlock grows the pool.
    bool HasFreeBlock() const { return first->freeHead != nullptr; }

private:
    // The record at the start of every chunk; blockCount and freeHead are kept in the first.
    struct Chunk {
        uint32_t blockSize;
        uint32_t blockCount;
        void* freeHead;
        Chunk* nextChunk;
    };

    // Adds a chunk of count blocks (0 is taken as 1) behind the first chunk.
    void Grow(uint32_t count);
    static Chunk* MakeChunk(uint32_t count);

    Chunk* first;
};
