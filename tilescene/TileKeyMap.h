#pragma once

#include "Tile.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The tiles of one layer by key: open addressing with linear probing. Lookups, insertions and
// removals take constant time and, once the table has grown to the view's size, no allocation.
// Ordered walks sort on demand.
class TileKeyMap {
public:
    Tile* find(int32_t key) const;
    // Asks the processor for the slot where a key's search starts, ahead of the search.
    void prefetch(int32_t key) const {
        if (!_slots.empty())
            __builtin_prefetch(&_slots[slotOf(key)]);
    }
    // Adds a tile under its key, which the map does not hold.
    void insert(Tile* tile);
    // Takes the tile of a key out; null when there is none.
    Tile* erase(int32_t key);
    size_t size() const { return _size; }
    bool empty() const { return _size == 0; }
    void clear();

    // The tiles in ascending (signed) key order, into out.
    void sortedTiles(std::vector<Tile*>& out) const;
    // Calls visit(tile) for every tile, in no particular order; the map must not change meanwhile.
    template <class Visit> void forEach(Visit visit) const {
        for (const Slot& slot : _slots) {
            if (slot.tile != nullptr)
                visit(slot.tile);
        }
    }

private:
    struct Slot {
        int32_t key = 0;
        Tile* tile = nullptr;
    };

    size_t slotOf(int32_t key) const;
    void grow();

    // A power of two long, at most half full.
    std::vector<Slot> _slots;
    size_t _size = 0;
};
