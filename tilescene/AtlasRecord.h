#pragma once

#include "Tile.h"

#include <cstdint>
#include <string>
#include <vector>

// What the loader knows of one atlas (a sheet "<name>.plist" and its texture "<name>.png").
class AtlasRecord {
public:
    // The numbers the diagnostic dump shows.
    enum State : int32_t {
        kNew = 0,
        // Queued, waiting for downloads, or its asynchronous load is under way.
        kLoading = 1,
        // The last load failed and the bad file was removed.
        kFailed = 2,
        kInUse = 5,
        // No tile counted against it, or loaded with no waiting tile filled yet.
        kIdle = 6,
    };

    explicit AtlasRecord(std::string atlasName) : name(std::move(atlasName)) {}
    ~AtlasRecord();
    AtlasRecord(const AtlasRecord&) = delete;
    AtlasRecord& operator=(const AtlasRecord&) = delete;

    // Lists a tile that is in no atlas's list and counts it.
    void addTile(Tile* tile);
    // Takes a tile out of this record's list and uncounts it; false, changing nothing, for a
    // tile that this record does not list.
    bool removeTile(Tile* tile);
    // The listed tiles in ascending (signed) id order, into out.
    void tilesById(std::vector<Tile*>& out) const;

    int32_t state = kNew;
    std::string name;
    // The tiles counted against the atlas: those it lists.
    uint32_t refCount = 0;
    // Low 32 bits of the calendar seconds when the atlas last became idle.
    uint32_t releaseTime = 0;
    bool plistRequested = false;
    bool pngRequested = false;
    // Waiting in the atlas queue, or its asynchronous load has not reported yet: the record
    // must outlive both, so it is not expired meanwhile.
    bool inAtlasQueue = false;
    uint32_t loadsUnderWay = 0;
    // The loader's key of the record by layer, library and atlas number.
    uint32_t indexKey = 0;

private:
    // Each listed tile at its atlasSlot, null where one left. Adding and removing touch only
    // the tile and its slot (not list neighbours, which an unloading view scatters over memory);
    // the latest freed slot is taken first.
    std::vector<Tile*> _tiles;
    std::vector<uint32_t> _freeSlots;
};
