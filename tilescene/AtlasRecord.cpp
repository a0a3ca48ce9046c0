/*
 * Keeps an atlas's tiles in a slot list with a stack of freed slots, so each tile records its own
 * slot and can be added or removed without searching. The destructor clears the back-pointer of
 * every tile still listed.
 */
#include "AtlasRecord.h"

#include <algorithm>

AtlasRecord::~AtlasRecord() {
    for (Tile* tile : _tiles) {
        if (tile != nullptr)
            tile->atlas = nullptr;
    }
}

void AtlasRecord::addTile(Tile* tile) {
    uint32_t slot;
    if (_freeSlots.empty()) {
        slot = static_cast<uint32_t>(_tiles.size());
        _tiles.push_back(tile);
    } else {
        // The most recently freed slot is reused first.
        slot = _freeSlots.back();
        _freeSlots.pop_back();
        _tiles[slot] = tile;
    }
    tile->atlas = this;
    tile->atlasSlot = slot;
    ++refCount;
}

bool AtlasRecord::removeTile(Tile* tile) {
    if (tile->atlas != this)
        return false;
    tile->atlas = nullptr;
    --refCount;
    // Only this tile is still listed, as with 3 slots of which 2 are free, so both vectors are
    // emptied instead of freeing one slot.
    if (_freeSlots.size() + 1 == _tiles.size()) {
        // The last one: the list starts afresh.
        _tiles.clear();
        _freeSlots.clear();
        return true;
    }
    _tiles[tile->atlasSlot] = nullptr;
    _freeSlots.push_back(tile->atlasSlot);
    return true;
}

void AtlasRecord::tilesById(std::vector<Tile*>& out) const {
    out.clear();
    for (Tile* tile : _tiles) {
        if (tile != nullptr)
            out.push_back(tile);
    }
    std::sort(out.begin(), out.end(), [](const Tile* a, const Tile* b) {
        // The compare is signed: an id of 2147483648 or more reads as negative and sorts before id
        // 1.
        return static_cast<int32_t>(a->id) < static_cast<int32_t>(b->id);
    });
}
