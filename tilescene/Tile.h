#pragma once

#include <cstdint>
#include <string>

namespace cocos2d {
class Sprite;
}

class AtlasRecord;

// Cells of the tile scene are 48 x 32 pixels; cell (x, y) has its top-left corner at world
// (x * 48, -y * 32): map rows grow downward, world y grows upward.
constexpr int kCellWidth = 48;
constexpr int kCellHeight = 32;

// Layer 0: background tiles (one per 2 x 2 cells), 1: small tiles, 2: objects.
constexpr int kLayerCount = 3;

// The tile key (x << 16) | y as a signed 32-bit number; y is not masked. Computed unsigned, so
// every x is defined; keys mean a cell only for 0 <= x < 32768 and 0 <= y < 65536.
constexpr int32_t GenTileIdx(int32_t x, int32_t y) {
    return static_cast<int32_t>(static_cast<uint32_t>(x) << 16 | static_cast<uint32_t>(y));
}

// One loaded cell of one layer. Held by the manager while active (in a layer map) and by the
// loader while queued (in its tile queue or an atlas's tile list); back to the pool when neither.
// What every load and unload reads or writes shares the first cache line; the names follow.
struct alignas(64) Tile {
    uint32_t id = 0;
    int32_t key = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t layer = 0;
    // The cell's image number minus 1 (for an open door, after adding its frame offset).
    uint16_t image = 0;
    // The cell's area byte plus 1, wrapping at 8 bits.
    uint8_t library = 0;
    // Animation frames; 0 for a still tile.
    uint8_t frames = 0;
    bool active = false;
    bool queued = false;
    // The tile's place in its atlas record's list.
    uint32_t atlasSlot = 0;
    // The tile holds one reference on its sprite from fill to unload.
    cocos2d::Sprite* sprite = nullptr;
    // The generation of the manager's current map that mapName names; 0 for none. While the
    // manager's generation is the same, the names are equal without comparing them.
    uint64_t mapGeneration = 0;
    // The atlas record whose list holds the tile.
    AtlasRecord* atlas = nullptr;

    std::string mapName;
    // Empty until the loader names the tile's atlas.
    std::string atlasName;
};

// Serial numbers of handed-out tiles: 1 to 4294967294, then 1 again.
inline uint32_t NextTileId(uint32_t& counter) {
    if (++counter == UINT32_MAX)
        counter = 1;
    return counter;
}
