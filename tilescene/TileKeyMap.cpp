/*
 * Stores tile pointers by key in a power-of-two array of slots, probing linearly from a hashed
 * start slot. A slot with a null tile ends every probe run: find stops there, insert takes the
 * first one, and erase shifts later members of the run back so no run is broken. insert doubles
 * the table through grow, starting at 256 slots, before it would pass half full. grow re-inserts
 * every tile through insert.
 */
#include "TileKeyMap.h"

#include <algorithm>

size_t TileKeyMap::slotOf(int32_t key) const {
    // Fibonacci hashing spreads the column (high half) and row (low half) over the table.
    const uint64_t mixed = static_cast<uint32_t>(key) * 0x9E3779B97F4A7C15ull;
    // The table size must be a power of two for this mask. With 256 slots, bits 32 to 39 of the
    // product pick the slot.
    return static_cast<size_t>(mixed >> 32) & (_slots.size() - 1);
}

Tile* TileKeyMap::find(int32_t key) const {
    if (_size == 0)
        return nullptr;
    const size_t mask = _slots.size() - 1;
    // This loop always ends, because a table at most half full keeps a null slot somewhere.
    for (size_t i = slotOf(key);; i = (i + 1) & mask) {
        const Slot& slot = _slots[i];
        if (slot.tile == nullptr)
            return nullptr;
        if (slot.key == key)
            return slot.tile;
    }
}

void TileKeyMap::insert(Tile* tile) {
    // With 256 slots holding 128 tiles, the next insert gives 129 * 2 = 258 > 256, so the table
    // grows to 512. On an empty table, 2 > 0 makes the first insert allocate 256 slots. Keys are
    // not checked for duplicates.
    if ((_size + 1) * 2 > _slots.size())
        grow();
    const size_t mask = _slots.size() - 1;
    size_t i = slotOf(tile->key);
    while (_slots[i].tile != nullptr)
        i = (i + 1) & mask;
    _slots[i] = Slot{tile->key, tile};
    ++_size;
}

Tile* TileKeyMap::erase(int32_t key) {
    if (_size == 0)
        return nullptr;
    const size_t mask = _slots.size() - 1;
    size_t i = slotOf(key);
    while (_slots[i].tile != nullptr && _slots[i].key != key)
        i = (i + 1) & mask;
    Tile* tile = _slots[i].tile;
    if (tile == nullptr)
        return nullptr;
    // Backward-shift deletion: later entries of the probe run move up, so no tombstones.
    size_t hole = i;
    for (size_t j = (i + 1) & mask; _slots[j].tile != nullptr; j = (j + 1) & mask) {
        const size_t home = slotOf(_slots[j].key);
        // Move j into the hole unless its home lies cyclically in (hole, j].
        const bool homeAfterHole =
            hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
        if (!homeAfterHole) {
            _slots[hole] = _slots[j];
            hole = j;
        }
    }
    _slots[hole] = Slot{};
    --_size;
    return tile;
}

void TileKeyMap::clear() {
    if (_size == 0)
        return;
    std::fill(_slots.begin(), _slots.end(), Slot{});
    _size = 0;
}

void TileKeyMap::sortedTiles(std::vector<Tile*>& out) const {
    out.clear();
    forEach([&out](Tile* tile) { out.push_back(tile); });
    std::sort(out.begin(), out.end(), [](const Tile* a, const Tile* b) { return a->key < b->key; });
}

void TileKeyMap::grow() {
    // The new table is built first and then swapped, so old holds the previous slots. _size
    // restarts because each insert counts again.
    std::vector<Slot> old(_slots.empty() ? 256 : _slots.size() * 2);
    old.swap(_slots);
    _size = 0;
    for (const Slot& slot : old) {
        if (slot.tile != nullptr)
            insert(slot.tile);
    }
}
