#pragma once

#include <cstdint>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "tile-map cells are read in place and are little-endian");

// One cell of a tile-map file, read and changed in place. Maps of version 2 and 6 have the two
// area bytes (cells of 14 and 36 bytes); the cells of every other version end after Light (12
// bytes), so their TilesArea and SmTilesArea must not be read: use mapData2DTile::GetTilesArea.
#pragma pack(push, 1)
struct TileInfo {
    static constexpr uint16_t kObstacleBit = 0x8000;
    static constexpr uint8_t kDoorBit = 0x80;
    static constexpr uint8_t kDoorOpenBit = 0x80;

    uint16_t BkImg; // bit 15: obstacle
    uint16_t MidImg;
    uint16_t FrImg;     // bit 15: obstacle
    uint8_t DoorIndex;  // bit 7: part of a door
    uint8_t DoorOffset; // bit 7: the door is open
    uint8_t AniFrame;
    uint8_t AniTick;
    uint8_t Area;
    uint8_t Light;
    uint8_t TilesArea;
    uint8_t SmTilesArea;
};
#pragma pack(pop)

static_assert(sizeof(TileInfo) == 14, "TileInfo must match the file's cell layout");
