#include "netMessagePool.h"

#include <cstddef>
#include <new>

namespace {

// Every block starts with a link word that holds a whole pointer: the next free block's link
// word while the block is free, null while it is lent. The payload follows it.
using LinkWord = void*;
constexpr size_t kLinkSize = sizeof(LinkWord);
constexpr size_t kBlockStride = kLinkSize + netMessagePool::kBlockSize;

LinkWord* linkOf(void* payload) {
    return reinterpret_cast<LinkWord*>(payload) - 1;
}

void* payloadOf(LinkWord* link) {
    return link + 1;
}

} // namespace

netMessagePool* netMessagePool::Inst() {
    static netMessagePool* pool = new netMessagePool();
    return pool;
}

netMessagePool::netMessagePool() : first(MakeChunk(kInitialBlockCount)) {
    first->blockCount = kInitialBlockCount;
}

netMessagePool::~netMessagePool() {
    for (Chunk* chunk = first; chunk != nullptr;) {
        Chunk* next = chunk->nextChunk;
        ::operator delete(chunk);
        chunk = next;
    }
}

netMessagePool::Chunk* netMessagePool::MakeChunk(uint32_t count) {
    // Out of memory is not caught: operator new throws.
    char* memory = static_cast<char*>(::operator new(sizeof(Chunk) + count * kBlockStride));
    auto* chunk = reinterpret_cast<Chunk*>(memory);
    chunk->blockSize = kBlockSize;
    chunk->blockCount = 0;
    chunk->nextChunk = nullptr;
    char* blocks = memory + sizeof(Chunk);
    for (uint32_t i = 0; i < count; ++i) {
        auto* link = reinterpret_cast<LinkWord*>(blocks + i * kBlockStride);
        *link = i + 1 < count ? blocks + (i + 1) * kBlockStride : nullptr;
    }
    chunk->freeHead = blocks;
    return chunk;
}

void netMessagePool::Grow(uint32_t count) {
    if (count == 0)
        count = 1;
    Chunk* chunk = MakeChunk(count);
    chunk->nextChunk = first->nextChunk;
    first->nextChunk = chunk;
    first->freeHead = chunk->freeHead;
    first->blockCount += count;
}

void* netMessagePool::TakeBlock() {
    if (first->freeHead == nullptr)
        Grow((first->blockCount + 1) / 2);
    auto* link = static_cast<LinkWord*>(first->freeHead);
    first->freeHead = *link;
    *link = nullptr;
    return payloadOf(link);
}

void netMessagePool::GiveBlock(void* payload) {
    if (payload == nullptr)
        return;
    LinkWord* link = linkOf(payload);
    *link = first->freeHead;
    first->freeHead = link;
}
