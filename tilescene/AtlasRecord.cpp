#include "AtlasRecord.h"

AtlasRecord::~AtlasRecord() {
    for (Tile* tile = _first; tile != nullptr;) {
        Tile* next = tile->atlasNext;
        tile->atlas = nullptr;
        tile->atlasPrev = tile->atlasNext = nullptr;
        tile = next;
    }
}

void AtlasRecord::addTile(Tile* tile) {
    tile->atlas = this;
    tile->atlasPrev = _last;
    tile->atlasNext = nullptr;
    if (_last != nullptr)
        _last->atlasNext = tile;
    else
        _first = tile;
    _last = tile;
    ++refCount;
}

bool AtlasRecord::removeTile(Tile* tile) {
    if (tile->atlas != this)
        return false;
    if (tile->atlasPrev != nullptr)
        tile->atlasPrev->atlasNext = tile->atlasNext;
    else
        _first = tile->atlasNext;
    if (tile->atlasNext != nullptr)
        tile->atlasNext->atlasPrev = tile->atlasPrev;
    else
        _last = tile->atlasPrev;
    tile->atlas = nullptr;
    tile->atlasPrev = tile->atlasNext = nullptr;
    --refCount;
    return true;
}
