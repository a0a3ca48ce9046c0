/*
 * Checks the packed rectangular grid, where each cell takes one nibble, two cells to a byte with
 * the lower index in the high nibble. Bit 3 of a nibble marks an obstacle and bit 2 marks cover,
 * and cell (x, y) has index y × cols + x. The tests write raw bytes through getData and
 * getByteLength, then compare isObstacle, isCover and getObstacleRow against those bytes. They
 * also cover coordinates that fall outside the cells or the bytes.
 */
#include "mapData2DRectGrid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

// Every test clears the bytes itself instead of relying on what the constructor leaves in them.
mapData2DRectGrid zeroed(int rows, int cols) {
    mapData2DRectGrid grid(rows, cols);
    std::memset(grid.getData(), 0, grid.getByteLength());
    return grid;
}

} // namespace

// Getters return the masked bit, not 1. Cell (0, 0) is index 0, so its obstacle bit is 0x80. Cell
// (1, 0) is index 1, the low nibble of the same byte, so its bit is 0x08. Cover at (0, 1) is index
// 2, the high nibble of byte 1, so it reads 0x40.
TEST(RectGrid, PacksTwoCellsPerByteHighNibbleFirst) {
    mapData2DRectGrid grid = zeroed(2, 2);
    grid.setObstacle(0, 0, 1);
    EXPECT_EQ(grid.isObstacle(0, 0), 0x80);
    EXPECT_EQ(grid.getData()[0], 0x80);
    grid.setObstacle(1, 0, 1);
    EXPECT_EQ(grid.isObstacle(1, 0), 0x08);
    EXPECT_EQ(grid.getData()[0], 0x88);
    grid.setCover(0, 1, 1);
    grid.setCover(1, 1, 1);
    EXPECT_EQ(grid.isCover(0, 1), 0x40);
    EXPECT_EQ(grid.isCover(1, 1), 0x04);
    EXPECT_EQ(grid.getData()[1], 0x44);
    EXPECT_EQ(grid.isObstacle(0, 1), 0);
}

// 0xCC is 1100 in both nibbles. Clearing the obstacle bit of cell 0 leaves 0x4C, and clearing the
// cover bit of cell 1 then leaves 0x48.
TEST(RectGrid, ClearingOneBitKeepsTheOther) {
    mapData2DRectGrid grid = zeroed(1, 2);
    grid.getData()[0] = 0xCC; // both cells obstacle and cover
    grid.setObstacle(0, 0, 0);
    grid.setCover(1, 0, 0);
    EXPECT_EQ(grid.getData()[0], 0x48);
    EXPECT_EQ(grid.isObstacle(0, 0), 0);
    EXPECT_EQ(grid.isCover(0, 0), 0x40);
    EXPECT_EQ(grid.isObstacle(1, 0), 0x08);
    EXPECT_EQ(grid.isCover(1, 0), 0);
}

// Nine cells need four and a half bytes, which rounds up to 5. Both (3, 2) and (0, 3) come to
// index 9 with three columns, so they share the spare nibble.
TEST(RectGrid, OddCellCountRoundsUpAndTheSpareNibbleIsReachable) {
    mapData2DRectGrid grid = zeroed(3, 3);
    EXPECT_EQ(grid.getByteLength(), 5u);
    grid.setObstacle(2, 2, 1); // index 8: high nibble of byte 4
    EXPECT_EQ(grid.getData()[4], 0x80);
    grid.setObstacle(3, 2, 1); // index 9: the spare low nibble
    EXPECT_EQ(grid.getData()[4], 0x88);
    EXPECT_EQ(grid.isObstacle(0, 3), 0x08);
}

// With 5 columns, (5, 2) gives 2 × 5 + 5 = 15, the same index as (0, 3). Both (0, 4) and (5, 3)
// give index 20, one past the 20 nibbles in the 10 bytes.
TEST(RectGrid, ColumnsPastTheEndAliasLaterRowsUntilTheBytesEnd) {
    mapData2DRectGrid grid = zeroed(4, 5);
    EXPECT_EQ(grid.getByteLength(), 10u);
    grid.setObstacle(5, 2, 1);
    EXPECT_NE(grid.isObstacle(0, 3), 0);
    grid.setCover(0, 3, 1);
    EXPECT_NE(grid.isCover(5, 2), 0);
    // Index 20 has no byte, whatever the bytes hold.
    std::memset(grid.getData(), 0x00, grid.getByteLength());
    for (auto [x, y] : {std::pair{0, 4}, std::pair{5, 3}}) {
        EXPECT_EQ(grid.isObstacle(x, y), 1);
        EXPECT_EQ(grid.isCover(x, y), 0);
    }
    std::memset(grid.getData(), 0xFF, grid.getByteLength());
    EXPECT_EQ(grid.isCover(0, 4), 0);
}

// Negative coordinates and indexes past the bytes read as obstacle 1 with cover 0. A y of 1 << 30
// times 4 columns reaches 2^32. Setters on these cells leave every byte at zero.
TEST(RectGrid, NegativeAndFarCoordinatesAreObstaclesWithoutCover) {
    mapData2DRectGrid grid = zeroed(4, 4);
    const struct {
        int x;
        int y;
    } outside[] = {{-1, 0}, {0, -1}, {0, 4}, {0, 1 << 30}, {1 << 30, 1 << 30}, {INT32_MAX, 0}};
    for (const auto& cell : outside) {
        EXPECT_EQ(grid.isObstacle(cell.x, cell.y), 1) << cell.x << "," << cell.y;
        EXPECT_EQ(grid.isCover(cell.x, cell.y), 0) << cell.x << "," << cell.y;
        grid.setObstacle(cell.x, cell.y, 1);
        grid.setCover(cell.x, cell.y, 1);
    }
    for (uint32_t i = 0; i < grid.getByteLength(); ++i)
        EXPECT_EQ(grid.getData()[i], 0) << i;
}

// With zero rows or columns even (0, 0) is outside, so it reads as an obstacle and the setter has
// nowhere to write. The sizes are still reported as given.
TEST(RectGrid, EmptyGridHasNoBytes) {
    for (auto [rows, cols] : {std::pair{0, 5}, std::pair{5, 0}}) {
        mapData2DRectGrid grid(rows, cols);
        EXPECT_EQ(grid.getByteLength(), 0u);
        EXPECT_EQ(grid.isObstacle(0, 0), 1);
        EXPECT_EQ(grid.isCover(0, 0), 0);
        grid.setObstacle(0, 0, 0);
        EXPECT_EQ(grid.getMapDataRows(), rows);
        EXPECT_EQ(grid.getMapDataCols(), cols);
    }
}

// The unit width and height are static, so they don't depend on this grid.
TEST(RectGrid, FilledWithOnesEveryCellIsObstacleAndCover) {
    mapData2DRectGrid grid(3, 5);
    std::memset(grid.getData(), 0xFF, grid.getByteLength());
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            EXPECT_NE(grid.isObstacle(x, y), 0);
            EXPECT_NE(grid.isCover(x, y), 0);
        }
    }
    EXPECT_EQ(mapData2DRectGrid::getUnitMapDataWidth(), 66);
    EXPECT_EQ(mapData2DRectGrid::getUnitMapDataHeight(), 44);
}

TEST(RectGrid, ObstacleRowsReadLikeTheirCells) {
    // 23 columns, so that rows start on both nibbles; runs are long enough to be read sixteen
    // cells at a time and also go past the row's end, past the bytes and before the first column.
    mapData2DRectGrid grid = zeroed(5, 23);
    // A fixed seed keeps the random bytes, and so any failure, the same on every run.
    std::mt19937 random(7);
    for (uint32_t i = 0; i < grid.getByteLength(); ++i)
        grid.getData()[i] = static_cast<uint8_t>(random());
    for (int y = -1; y <= 5; ++y) {
        for (int x = -2; x <= 25; ++x) {
            for (int count = 0; count <= 40; ++count) {
                bool blocked[40];
                // Only the first count entries of the buffer are checked; the rest are left
                // uninitialised.
                grid.getObstacleRow(x, y, count, blocked);
                for (int i = 0; i < count; ++i)
                    ASSERT_EQ(blocked[i], grid.isObstacle(x + i, y) != 0)
                        << x << "," << y << " count " << count << " cell " << i;
            }
        }
    }
}
