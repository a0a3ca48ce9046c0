/*
 * Replaces global operator new and delete; each call to this operator new bumps an atomic counter
 * that allocationCount reads.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> s_allocations{0};
}

long allocationCount() {
    return s_allocations.load(std::memory_order_relaxed);
}

void* operator new(size_t size) {
    s_allocations.fetch_add(1, std::memory_order_relaxed);
    // Zero-size requests take one byte, so new still gets a block.
    if (void* block = std::malloc(size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept {
    std::free(block);
}

void operator delete(void* block, size_t) noexcept {
    std::free(block);
}
