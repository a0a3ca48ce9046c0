/*
 * Checks the tile-map loader. LoadData reads a file with a 52-byte header followed by cells stored
 * column by column, so cell (x, y) sits at 52 + (x × rows + y) × cell size. The cell size depends
 * on the version byte: 12 for versions 0, 1 and 0x86, 14 for version 2 and 36 for version 6. Cells
 * the file doesn't wholly hold give null from GetTileInfo and read as obstacles. An obstacle comes
 * from bit 15 of BkImg or FrImg, or from a door with DoorIndex bit 7 set and DoorOffset bit 7
 * clear. TileMapWriter builds the bytes, and TempDir holds the files.
 */
#include "mapData2DTile.h"
#include "HostHarness.h"
#include "TileMapWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

using testsupport::TempDir;
using testsupport::TileCell;
using testsupport::TileMapWriter;

namespace {

// A fixture that builds each map through mapData2DTile::Create, writes the file into a temporary
// directory and keeps the result of LoadData.
class TileMapTest : public ::testing::Test {
protected:
    // Loads the bytes into a fresh map; the result of LoadData goes to loaded.
    mapData2DTile& load(const std::string& bytes) {
        // A new instance for each load, so no earlier map survives into the next check.
        map.reset(mapData2DTile::Create());
        loaded = map->LoadData(dir.write("map.bin", bytes).c_str());
        return *map;
    }

    TempDir dir;
    std::unique_ptr<mapData2DTile> map;
    bool loaded = false;
};

// Every field different in every cell, so that a cell read from the wrong place shows.
TileCell distinctCell(int x, int y) {
    // n is distinct for x and y below 16, and each field adds its own base or offset. For (1, 2),
    // n is 18, so BkImg is 0x112, MidImg 0x212 and DoorIndex 19.
    const int n = x * 16 + y;
    TileCell cell;
    cell.BkImg = static_cast<uint16_t>(0x100 + n);
    cell.MidImg = static_cast<uint16_t>(0x200 + n);
    cell.FrImg = static_cast<uint16_t>(0x300 + n);
    cell.DoorIndex = static_cast<uint8_t>(n + 1);
    cell.DoorOffset = static_cast<uint8_t>(n + 2);
    cell.AniFrame = static_cast<uint8_t>(n + 3);
    cell.AniTick = static_cast<uint8_t>(n + 4);
    cell.Area = static_cast<uint8_t>(n + 5);
    cell.Light = static_cast<uint8_t>(n + 6);
    cell.TilesArea = static_cast<uint8_t>(n + 7);
    cell.SmTilesArea = static_cast<uint8_t>(n + 8);
    return cell;
}

} // namespace

// areas tells whether the version's cells store TilesArea and SmTilesArea. When they don't, those
// getters return 0. Version 0x86 is negative as an int8_t and still takes 12-byte cells.
TEST_F(TileMapTest, ReadsEveryCellColumnByColumnInEachVersionsCellSize) {
    const struct {
        int8_t version;
        int cellSize;
        bool areas;
    } versions[] = {{0, 12, false},
                    {1, 12, false},
                    {2, 14, true},
                    {6, 36, true},
                    {static_cast<int8_t>(0x86), 12, false}};
    // The trace shows which version a failing expectation belongs to.
    for (const auto& v : versions) {
        SCOPED_TRACE(static_cast<int>(v.version));
        TileMapWriter writer(4, 3, v.version);
        for (int x = 0; x < 4; ++x) {
            for (int y = 0; y < 3; ++y)
                writer.cell(x, y) = distinctCell(x, y);
        }
        mapData2DTile& tile = load(writer.bytes());
        ASSERT_TRUE(loaded);
        EXPECT_EQ(tile.getVersion(), v.version);
        EXPECT_EQ(tile.getMapDataCols(), 4);
        EXPECT_EQ(tile.getMapDataRows(), 3);
        const TileInfo* origin = tile.GetTileInfo(0, 0);
        ASSERT_NE(origin, nullptr);
        // Cell (1, 2) starts at 52 + (1 x 3 + 2) x cell size.
        EXPECT_EQ(reinterpret_cast<const unsigned char*>(tile.GetTileInfo(1, 2)) -
                      reinterpret_cast<const unsigned char*>(origin),
                  5 * v.cellSize);
        for (int x = 0; x < 4; ++x) {
            for (int y = 0; y < 3; ++y) {
                const TileCell expected = distinctCell(x, y);
                const TileInfo* cell = tile.GetTileInfo(x, y);
                ASSERT_NE(cell, nullptr);
                EXPECT_EQ(cell->BkImg, expected.BkImg);
                EXPECT_EQ(tile.GetMidImgIdx(x, y), expected.MidImg);
                EXPECT_EQ(tile.GetFrImgIdx(x, y), expected.FrImg);
                EXPECT_EQ(tile.GetDoorIndex(x, y), expected.DoorIndex);
                EXPECT_EQ(tile.GetDoorOffset(x, y), expected.DoorOffset);
                EXPECT_EQ(tile.GetAniFrame(x, y), expected.AniFrame);
                EXPECT_EQ(tile.GetAniTick(x, y), expected.AniTick);
                EXPECT_EQ(tile.GetObjArea(x, y), expected.Area);
                EXPECT_EQ(tile.GetLight(x, y), expected.Light);
                EXPECT_EQ(tile.GetTilesArea(x, y), v.areas ? expected.TilesArea : 0);
                EXPECT_EQ(tile.GetSmTilesArea(x, y), v.areas ? expected.SmTilesArea : 0);
                EXPECT_EQ(tile.GetTilesArea(cell), v.areas ? expected.TilesArea : 0);
            }
        }
        // The map is 4 columns by 3 rows, so x = 4 and y = 3 are each one past the end.
        EXPECT_EQ(tile.GetTileInfo(4, 0), nullptr);
        EXPECT_EQ(tile.GetTileInfo(0, 3), nullptr);
    }
}

// An empty file and a 52-byte file both fail, and after a failure every size reads 0 and every
// cell reads as an obstacle.
TEST_F(TileMapTest, FilesWithoutAMapLoadNothing) {
    load("");
    EXPECT_FALSE(loaded);
    load(std::string(52, '\x01'));
    EXPECT_FALSE(loaded);
    EXPECT_EQ(map->getMapDataRows(), 0);
    EXPECT_EQ(map->getMapDataCols(), 0);
    EXPECT_EQ(map->getVersion(), 0);
    EXPECT_EQ(map->isObstacle(0, 0), 1);
    EXPECT_EQ(map->GetTileInfo(0, 0), nullptr);

    map.reset(mapData2DTile::Create());
    // A path that doesn't exist and a null path both make LoadData return false.
    EXPECT_FALSE(map->LoadData((dir.path() + "missing.bin").c_str()));
    EXPECT_FALSE(map->LoadData(nullptr));
}

// The file still loads, but the 1 byte after the header is short of a 12-byte cell, so cell (0, 0)
// doesn't exist.
TEST_F(TileMapTest, CellsMissingFromAShortFileDoNotExist) {
    // 53 bytes declaring one 12-byte cell.
    load(TileMapWriter(1, 1, 0).bytes().substr(0, 53));
    EXPECT_TRUE(loaded);
    EXPECT_EQ(map->GetTileInfo(0, 0), nullptr);
    EXPECT_EQ(map->isObstacle(0, 0), 1);

    // Five whole cells of 4 x 4 and part of a sixth: column 0 and cell (1, 0).
    TileMapWriter writer(4, 4, 2);
    writer.cell(1, 0).Light = 9;
    // Version 2 cells are 14 bytes, so the 13 trailing bytes fall one short of a sixth cell.
    // Column-major order puts cells 0 to 3 in column 0 and cell 4 at (1, 0), which leaves (1, 1)
    // missing.
    load(writer.bytes(5) + std::string(13, '\0'));
    EXPECT_NE(map->GetTileInfo(0, 3), nullptr);
    EXPECT_EQ(map->GetLight(1, 0), 9);
    EXPECT_EQ(map->GetTileInfo(1, 1), nullptr);
    EXPECT_EQ(map->GetLight(1, 1), 0);
    EXPECT_EQ(map->isObstacle(1, 1), 1);
}

// Worked example: index 16384 × 65535 + 16385 = 2^30 + 1, and times 36 that is 9 × 2^32 + 36.
// Modulo 2^32 this leaves 36, the offset of cell (0, 1). Only two cells are in the file, so the
// far cell has to come back null.
TEST_F(TileMapTest, OffsetsOfHugeMapsDoNotWrapOntoCellsOfTheFile) {
    // With 32-bit offsets, cell (16384, 16385) of a 65535 x 65535 map would land on cell (0, 1).
    TileMapWriter writer(65535, 65535, 6);
    writer.cell(0, 1).MidImg = 7;
    load(writer.bytes(2));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(map->GetMidImgIdx(0, 1), 7);
    EXPECT_EQ(map->GetTileInfo(16384, 16385), nullptr);
    EXPECT_EQ(map->isObstacle(16384, 16385), 1);
    EXPECT_EQ(map->GetTileInfo(65534, 65534), nullptr);
}

// Each column is one case. A closed door needs DoorIndex bit 7 set and DoorOffset bit 7 clear. An
// image bit blocks whatever the door says, and without DoorIndex bit 7 a door never blocks.
TEST_F(TileMapTest, ObstaclesComeFromEitherImageBitOrAClosedDoor) {
    const struct {
        uint16_t bk;
        uint16_t fr;
        uint8_t doorIndex;
        uint8_t doorOffset;
        int obstacle;
    } cases[] = {
        {0, 0, 0, 0, 0},       {0x8005, 0, 0, 0, 1},  {0, 0x8000, 0, 0, 1},
        {0, 0, 0x85, 0x03, 1}, {0, 0, 0x85, 0x83, 0}, {0x8000, 0, 0x85, 0x83, 1},
        {0, 0, 0x05, 0x03, 0}, {0, 0, 0x05, 0x83, 0},
    };
    TileMapWriter writer(std::size(cases), 1, 0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        TileCell& cell = writer.cell(i, 0);
        cell.BkImg = cases[i].bk;
        cell.FrImg = cases[i].fr;
        cell.DoorIndex = cases[i].doorIndex;
        cell.DoorOffset = cases[i].doorOffset;
    }
    load(writer.bytes());
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(map->isObstacle(i, 0), cases[i].obstacle) << "case " << i;
    // The image index drops bit 15, so 0x8005 reads as 5.
    EXPECT_EQ(map->GetBkImgIdx(1, 0), 5);
    EXPECT_EQ(map->isObstacle(-1, 0), 1);
    EXPECT_EQ(map->isCover(0, 0), 0);
}

// Cell sizes here are 12, 14 and 36 bytes. 23 cells fill columns 0 to 3 and three cells of column
// 4. The 5 extra bytes are less than any cell, so those bytes are left as part of a cell. Masking
// with 0x8001 and 0x81 keeps bit 7 or 15 and one low bit, so the row reader must test only the
// high bit.
TEST_F(TileMapTest, ObstacleRowsReadLikeTheirCells) {
    // Each cell size; random image bits and doors; a file that ends inside a column, part of a
    // cell past its last whole one; runs before the first column, past the last and the file.
    for (const int8_t version : {0, 2, 6}) {
        TileMapWriter writer(6, 5, version);
        std::mt19937 random(version);
        for (uint16_t x = 0; x < 6; ++x) {
            for (uint16_t y = 0; y < 5; ++y) {
                TileCell& cell = writer.cell(x, y);
                cell.BkImg = static_cast<uint16_t>(random() & 0x8001);
                cell.FrImg = static_cast<uint16_t>(random() & 0x8001);
                cell.DoorIndex = static_cast<uint8_t>(random() & 0x81);
                cell.DoorOffset = static_cast<uint8_t>(random() & 0x81);
            }
        }
        load(writer.bytes(23) + std::string(5, '\0'));
        ASSERT_TRUE(loaded);
        for (int y = -1; y <= 5; ++y) {
            for (int x = -2; x <= 7; ++x) {
                for (int count = 0; count <= 9; ++count) {
                    bool blocked[9];
                    map->getObstacleRow(x, y, count, blocked);
                    for (int i = 0; i < count; ++i)
                        ASSERT_EQ(blocked[i], map->isObstacle(x + i, y) != 0)
                            << "version " << int{version} << " at " << x << "," << y << " count "
                            << count << " cell " << i;
                }
            }
        }
    }
    // A map with nothing loaded reports every cell of a row as blocked.
    map.reset(mapData2DTile::Create());
    bool blocked[2] = {false, false};
    map->getObstacleRow(0, 0, 2, blocked);
    EXPECT_TRUE(blocked[0] && blocked[1]) << "no map";
}

// setObstacle sets or clears bit 15 on both BkImg and FrImg and leaves the image index alone. The
// TileInfo pointer stays valid because the setters change the cell in place.
TEST_F(TileMapTest, SettersChangeCellsInPlaceAndIgnoreMissingCells) {
    TileMapWriter writer(2, 2, 0);
    writer.cell(1, 1).BkImg = 3;
    writer.cell(1, 1).FrImg = 4;
    load(writer.bytes());
    map->setObstacle(1, 1, 1);
    const TileInfo* cell = map->GetTileInfo(1, 1);
    EXPECT_EQ(cell->BkImg, 0x8003);
    EXPECT_EQ(cell->FrImg, 0x8004);
    EXPECT_EQ(map->isObstacle(1, 1), 1);
    EXPECT_EQ(map->GetBkImgIdx(1, 1), 3);
    map->setObstacle(1, 1, 0);
    EXPECT_EQ(cell->BkImg, 3);
    EXPECT_EQ(cell->FrImg, 4);
    map->setDoorOffset(1, 1, 0x83);
    EXPECT_EQ(cell->DoorOffset, 0x83);

    // Setters on coordinates outside the 2 × 2 map write nothing, so every cell stays open.
    map->setObstacle(-1, 0, 1);
    map->setObstacle(2, 0, 1);
    map->setDoorOffset(0, -1, 1);
    for (int x = 0; x < 2; ++x) {
        for (int y = 0; y < 2; ++y)
            EXPECT_EQ(map->isObstacle(x, y), 0);
    }
}

// A failed LoadData leaves the map empty instead of keeping the earlier one.
TEST_F(TileMapTest, AFailedLoadDropsTheFormerMap) {
    load(TileMapWriter(3, 3, 2).bytes());
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(map->LoadData((dir.path() + "missing.bin").c_str()));
    EXPECT_EQ(map->getMapDataCols(), 0);
    EXPECT_EQ(map->GetTileInfo(0, 0), nullptr);
    EXPECT_EQ(map->getVersion(), 0);
}
