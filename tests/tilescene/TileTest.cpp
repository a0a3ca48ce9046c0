/*
 * Checks the tile key, tile serial ids, frame and atlas names, and what each layer of a cell
 * shows, using compile-time asserts and table-driven cases whose expected values follow the
 * helpers' arithmetic.
 */
#include "Tile.h"
#include "CellImage.h"
#include "TileNames.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Evaluated by the compiler, which refuses undefined behaviour: the keys of any x are defined.
static_assert(GenTileIdx(3, 5) == 196613);
// 32767 << 16 | 65535 is 0x7FFFFFFF, the largest key; one column more, 32768 << 16, sets the sign
// bit and gives INT32_MIN.
static_assert(GenTileIdx(32767, 65535) == 0x7FFFFFFF);
static_assert(GenTileIdx(32768, 0) == INT32_MIN);
// -1 as unsigned, shifted left by 16, leaves 0xFFFF0000, which reads back signed as -65536.
static_assert(GenTileIdx(-1, 0) == -65536);
// Bit 16 of y passes into the key unchanged.
static_assert(GenTileIdx(0, 65536) == 65536, "y is not masked");

TEST(TileKey, KeysOrderAsSignedNumbers) {
    // Keys beyond column 32767 sort before column 0; they name no cell but stay ordered.
    EXPECT_LT(GenTileIdx(40000, 1), GenTileIdx(0, 0));
    // The column decides before the row: 2 << 16 | 7 is below 3 << 16.
    EXPECT_LT(GenTileIdx(2, 7), GenTileIdx(3, 0));
}

TEST(TileId, RunsFromOneToTheLastButOneThenStartsAgain) {
    uint32_t counter = 0;
    EXPECT_EQ(NextTileId(counter), 1u);
    // One step before the wrap: the next call returns 4294967294, and the one after reaches
    // UINT32_MAX and resets to 1.
    counter = 4294967293u;
    EXPECT_EQ(NextTileId(counter), 4294967294u);
    EXPECT_EQ(NextTileId(counter), 1u);
    EXPECT_EQ(NextTileId(counter), 2u);
}

TEST(TileNames, FrameAndAtlasNamesOfEachLayer) {
    struct Case {
        int layer;
        uint8_t library;
        uint16_t image;
        int32_t atlas;
        const char* frameName;
        const char* atlasName;
    };
    // Frame names pad the image to six digits, while atlas names carry the atlas number unpadded
    // under a folder for each layer.
    const Case cases[] = {
        {0, 3, 42, 2, "tiles3_000042.png", "scene/tiles/tiles3_2"},
        {1, 0, 0, 0, "smtiles0_000000.png", "scene/smtiles/smtiles0_0"},
        {2, 3, 41, 0, "obj3_000041.png", "scene/objects/obj3_0"},
        {2, 255, 65535, 65535, "obj255_065535.png", "scene/objects/obj255_65535"},
    };
    // Starting with a string longer than any expected name shows that each call replaces the
    // string instead of appending to it.
    std::string name = "a longer name that the next one overwrites";
    for (const Case& c : cases) {
        tilenames::FrameName(c.layer, c.library, c.image, name);
        EXPECT_EQ(name, c.frameName);
        tilenames::AtlasName(c.layer, c.library, c.atlas, name);
        EXPECT_EQ(name, c.atlasName);
    }
}

TileInfo cellWith(uint16_t bk, uint16_t mid, uint16_t fr) {
    TileInfo cell{};
    cell.BkImg = bk;
    cell.MidImg = mid;
    cell.FrImg = fr;
    return cell;
}

TEST(CellImage, WhatEachLayerOfACellShows) {
    struct Case {
        const char* what;
        int layer;
        int x, y;
        TileInfo cell;
        uint8_t tilesArea, smTilesArea;
        bool shown;
        CellImage expected;
    };
    // From the expected values: 0x8005 without bit 15 is image number 5, stored as 4, and the
    // library is tilesArea 2 plus 1.
    TileInfo obstacleBk = cellWith(0x8005, 0, 0);
    TileInfo mid = cellWith(0, 0x8001, 0);
    // FrImg 10 plus the low 7 bits of DoorOffset (3) gives 13, stored as 12, in library Area 2
    // plus 1. The closed, number-only and zero-index variants below each change one byte.
    TileInfo openDoor = cellWith(0, 0, 10);
    openDoor.DoorIndex = 0x85;
    openDoor.DoorOffset = 0x83;
    openDoor.Area = 2;
    TileInfo closedDoor = openDoor;
    closedDoor.DoorOffset = 0x03;
    TileInfo numberOnlyDoor = openDoor;
    numberOnlyDoor.DoorIndex = 0x05;
    TileInfo notADoor = openDoor;
    notADoor.DoorIndex = 0;
    // 0x8007 leaves image 7, stored as 6. AniFrame 0x84 has its high bit set, so its low 7 bits
    // give 4 frames.
    TileInfo animated = cellWith(0, 0, 0x8007);
    animated.AniFrame = 0x84;
    TileInfo stillFlag = cellWith(0, 0, 7);
    stillFlag.AniFrame = 0x04;
    TileInfo area18 = cellWith(0, 0, 7);
    area18.Area = 18;
    TileInfo area255 = cellWith(0, 0, 7);
    // 255 plus 1 wraps to library 0 in the 8-bit field.
    area255.Area = 255;
    TileInfo openDoorNoObject = openDoor;
    // With the object number cleared, the cell shows nothing, even though the door would add an
    // offset.
    openDoorNoObject.FrImg = 0x8000;

    const Case cases[] = {
        {"background at even cell", 0, 4, 4, obstacleBk, 2, 9, true, {3, 4, 0}},
        {"background at odd column", 0, 3, 4, obstacleBk, 2, 9, false, {}},
        {"background at odd row", 0, 4, 5, obstacleBk, 2, 9, false, {}},
        {"no background", 0, 4, 4, mid, 0, 0, false, {}},
        {"small tile keeps bit 15", 1, 3, 5, mid, 2, 9, true, {10, 0x8000, 0}},
        {"small tile area 255", 1, 0, 0, mid, 0, 255, true, {0, 0x8000, 0}},
        {"open door adds offset", 2, 1, 1, openDoor, 0, 0, true, {3, 12, 0}},
        {"closed door adds nothing", 2, 1, 1, closedDoor, 0, 0, true, {3, 9, 0}},
        {"door number without door bit", 2, 1, 1, numberOnlyDoor, 0, 0, true, {3, 12, 0}},
        {"offset without a door", 2, 1, 1, notADoor, 0, 0, true, {3, 9, 0}},
        {"no object under an open door", 2, 1, 1, openDoorNoObject, 0, 0, false, {}},
        {"animated object", 2, 1, 1, animated, 0, 0, true, {1, 6, 4}},
        {"frame count without the flag", 2, 1, 1, stillFlag, 0, 0, true, {1, 6, 0}},
        {"area 18 has no objects", 2, 1, 1, area18, 0, 0, false, {}},
        {"area 255 is library 0", 2, 1, 1, area255, 0, 0, true, {0, 6, 0}},
        {"layer 3", 3, 0, 0, obstacleBk, 0, 0, false, {}},
        {"layer -1", -1, 0, 0, obstacleBk, 0, 0, false, {}},
    };
    for (const Case& c : cases) {
        CellImage image;
        EXPECT_EQ(CellImageOf(c.layer, c.x, c.y, c.cell, c.tilesArea, c.smTilesArea, image),
                  c.shown)
            << c.what;
        // Where nothing is shown, out is not compared.
        if (!c.shown)
            continue;
        EXPECT_EQ(image.library, c.expected.library) << c.what;
        EXPECT_EQ(image.image, c.expected.image) << c.what;
        EXPECT_EQ(image.frames, c.expected.frames) << c.what;
    }
}

} // namespace
