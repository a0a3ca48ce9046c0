/*
 * Emulates handle-based global memory: each handle is a heap block holding a byte vector and a
 * lock count, tracked in a set of live blocks. Every call checks that set first, so a freed or
 * foreign handle is refused instead of dereferenced.
 */
#include "failures.h"

#include <new>
#include <set>
#include <vector>

namespace {
struct GlobalBlock {
    std::vector<unsigned char> bytes;
    int locks = 0;
};

// Live blocks: a handle that is not one of them is refused instead of followed.
std::set<GlobalBlock*>& liveBlocks() {
    static std::set<GlobalBlock*> blocks;
    return blocks;
}

GlobalBlock* block(HGLOBAL handle) {
    auto* candidate = static_cast<GlobalBlock*>(handle);
    return liveBlocks().count(candidate) != 0 ? candidate : nullptr;
}
} // namespace

HGLOBAL GlobalAlloc(UINT, SIZE_T dwBytes) {
    if (win32::failing(win32::Failure::GlobalAlloc))
        return nullptr;
    auto* allocated = new (std::nothrow) GlobalBlock();
    if (allocated == nullptr)
        return nullptr;
    try {
        // Resizing or inserting may throw; the block is then deleted, so a failed allocation
        // leaves nothing live.
        allocated->bytes.resize(dwBytes);
        liveBlocks().insert(allocated);
    } catch (const std::bad_alloc&) {
        delete allocated;
        return nullptr;
    }
    return allocated;
}

LPVOID GlobalLock(HGLOBAL hMem) {
    GlobalBlock* locked = block(hMem);
    // A zero-byte block is live but cannot be locked.
    if (locked == nullptr || locked->bytes.empty())
        return nullptr;
    ++locked->locks;
    return locked->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL hMem) {
    GlobalBlock* locked = block(hMem);
    if (locked == nullptr || locked->locks == 0)
        return FALSE;
    --locked->locks;
    // Returns TRUE while locks remain: two locks then two unlocks return TRUE, then FALSE.
    return locked->locks > 0 ? TRUE : FALSE;
}

SIZE_T GlobalSize(HGLOBAL hMem) {
    GlobalBlock* sized = block(hMem);
    return sized != nullptr ? sized->bytes.size() : 0;
}

HGLOBAL GlobalFree(HGLOBAL hMem) {
    GlobalBlock* freed = block(hMem);
    // An unknown handle comes back unchanged; success returns null.
    if (freed == nullptr)
        return hMem;
    liveBlocks().erase(freed);
    delete freed;
    return nullptr;
}
