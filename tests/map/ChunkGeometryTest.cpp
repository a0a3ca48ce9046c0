/*
 * Checks the pure geometry behind the chunked map: how many 512-pixel chunks and grid cells a size
 * needs, how chunks are numbered, keyed and named, where the view rectangle sits around the
 * followed node inside the map, and which chunks it touches. Counts round up and the cell count
 * stops at 65535. The view is centred on the node, then kept within the map, and NaN or infinite
 * inputs give clamped or empty ranges.
 */
#include "ChunkGeometry.h"
#include "mapData2DRectGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace chunkscene;
using cocos2d::Size;
using cocos2d::Vec2;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
const Size kWindow(1136, 640);

TEST(ChunkGeometryTest, AMapOfThousandBySevenHundredPixels) {
    // 1000 / 512 rounds up to 2, as does 700 / 512.
    EXPECT_EQ(chunkCount(1000), 2u);
    EXPECT_EQ(chunkCount(700), 2u);
    // 1000 / 66 is 15.2 and 700 / 44 is 15.9, both rounded up to 16.
    const uint16_t columns = gridCellCount(1000, 66);
    const uint16_t rows = gridCellCount(700, 44);
    EXPECT_EQ(columns, 16);
    EXPECT_EQ(rows, 16);
    EXPECT_EQ(mapData2DRectGrid(rows, columns).getByteLength(), 128u);
    // The grid reaches past the map's own edges, to 1056 x 704, and a view stops there.
    const ViewRect corner =
        viewRect(Size(400, 300), Vec2::ZERO, Vec2(5000, -5000), columns * 66u, rows * 44u);
    EXPECT_EQ(corner.x + corner.width, 1056.0f);
    EXPECT_EQ(corner.y + corner.height, 704.0f);
    // Numbered from 1, row by row: the chunk at row 1, column 0 is the third.
    EXPECT_EQ(chunkIndex(0, 0, 2), 1u);
    EXPECT_EQ(chunkIndex(1, 0, 2), 2u);
    // chunkIndex is column + row · columns + 1: (0, 1) with 2 columns gives 0 + 2 + 1 = 3.
    EXPECT_EQ(chunkIndex(0, 1, 2), 3u);
    EXPECT_EQ(chunkIndex(1, 1, 2), 4u);
    EXPECT_EQ(chunkFileName("maps/7", 3), "maps/7/3.jpg");
}

TEST(ChunkGeometryTest, CountsAtTheEdgesOfTheirTypes) {
    EXPECT_EQ(chunkCount(0), 0u);
    EXPECT_EQ(chunkCount(512), 1u);
    EXPECT_EQ(chunkCount(513), 2u);
    // (2³² − 1) / 512 rounds up to 8388608 = 2²³, so rounding up does not wrap.
    EXPECT_EQ(chunkCount(UINT32_MAX), 8388608u);
    EXPECT_EQ(gridCellCount(0, 44), 0);
    // 44001 / 44 is just over 1000, rounded up to 1001.
    EXPECT_EQ(gridCellCount(44 * 1000 + 1, 44), 1001);
    EXPECT_EQ(gridCellCount(65535 * 44, 44), 65535);
    // Beyond 16 bits the count stays at the largest.
    EXPECT_EQ(gridCellCount(65536 * 44, 44), 65535);
    EXPECT_EQ(gridCellCount(UINT32_MAX, 66), 65535);
    // A tall map of many columns numbers its chunks beyond 32 bits.
    EXPECT_EQ(chunkIndex(65535, 65535, 8388608), 65535u + 65535ull * 8388608u + 1);
    // A key holds the column in its high 16 bits and the row in its low 16: (3, 5) gives 0x30005.
    EXPECT_EQ(chunkKey(3, 5), 0x30005u);
    EXPECT_EQ(keyColumn(chunkKey(3, 5)), 3);
    EXPECT_EQ(keyRow(chunkKey(3, 5)), 5);
}

TEST(ChunkGeometryTest, FileNamesTakeTheFolderLiterally) {
    // Format directives in the folder come out as written.
    const std::string percent = "maps/%d%s%n%%";
    EXPECT_EQ(chunkFileName(percent, 12), percent + "/12.jpg");
    const std::string longFolder = "maps/" + std::string(200, 'x');
    // A 205-character folder and an index past 32 bits come out whole.
    EXPECT_EQ(chunkFileName(longFolder, 12345678901ull), longFolder + "/12345678901.jpg");
}

// Map sizes are in pixels, columns and rows in chunks; expected is a half-open range of columns
// and rows.
struct ViewCase {
    const char* what;
    Vec2 offset;
    Vec2 position; // the node, in world coordinates
    uint32_t mapWidth;
    uint32_t mapHeight;
    uint32_t columns;
    uint32_t rows;
    ChunkRange expected;
};

// Near the top-left the view is pulled to x = 0, spanning 0..1136 and 0..640: columns [0, 3), rows
// [0, 2). A right edge at 968 + 568 = 1536 = 3 · 512 still ends at 3, one pixel more opens column
// 3, and a map of three columns caps the end. Infinite x pushes the view to 20000 − 1136 = 18864,
// column 36; infinite world y is map y −∞, held at the top.
TEST(ChunkGeometryTest, ViewRectangleToVisibleChunks) {
    const ViewCase cases[] = {
        {"near the top-left corner of a large map",
         {},
         {100, -100},
         20000,
         20000,
         40,
         40,
         {0, 3, 0, 2}},
        {"right edge exactly on 1536", {}, {968, -320}, 20000, 20000, 40, 40, {0, 3, 0, 2}},
        {"right edge on 1537", {}, {969, -320}, 20000, 20000, 40, 40, {0, 4, 0, 2}},
        {"right edge on 1537 of a map of three columns",
         {},
         {969, -320},
         20000,
         20000,
         3,
         40,
         {0, 3, 0, 2}},
        {"bottom edge on 1025", {}, {568, -705}, 20000, 20000, 40, 40, {0, 3, 0, 3}},
        {"a map narrower than the view", {}, {300, -320}, 660, 20000, 2, 40, {0, 2, 0, 2}},
        {"the node beyond the map's far corner",
         {},
         {30000, -30000},
         1056,
         704,
         2,
         2,
         {0, 2, 0, 2}},
        {"an offset that pushes the view past the last column",
         {-300, 0},
         {10000, -320},
         1056,
         704,
         2,
         2,
         {1, 2, 0, 2}},
        {"an offset that pushes the view past the last row",
         {0, -200},
         {100, -10000},
         1056,
         704,
         2,
         2,
         {0, 2, 0, 2}},
        {"no map yet", {}, {100, -100}, 0, 0, 0, 0, {0, 0, 0, 0}},
        {"a NaN position", {}, {kNaN, kNaN}, 20000, 20000, 40, 40, {0, 0, 0, 0}},
        {"infinite positions", {}, {kInf, kInf}, 20000, 20000, 40, 40, {36, 40, 0, 2}},
        {"a huge offset", {1e30f, 1e30f}, {100, -100}, 20000, 20000, 40, 40, {0, 0, 0, 0}},
        {"an infinite negative offset",
         {-kInf, -kInf},
         {100, -100},
         20000,
         20000,
         40,
         40,
         {40, 40, 40, 40}},
        {"a NaN offset", {kNaN, 0}, {100, -100}, 20000, 20000, 40, 40, {0, 0, 0, 2}},
        {"a column beyond what a key holds",
         {-kInf, 0},
         {100, -100},
         20000,
         20000,
         8388608,
         40,
         {65536, 65536, 0, 2}},
    };
    // Each case's view goes straight into visibleChunks with the case's chunk counts.
    for (const ViewCase& c : cases) {
        const ViewRect view = viewRect(kWindow, c.offset, c.position, c.mapWidth, c.mapHeight);
        const ChunkRange range = visibleChunks(view, c.columns, c.rows);
        EXPECT_EQ(range, c.expected)
            << c.what << ": got columns [" << range.firstColumn << ", " << range.columnEnd
            << "), rows [" << range.firstRow << ", " << range.rowEnd << ")";
    }
}

TEST(ChunkGeometryTest, ViewRectangleIsCentredOnTheNodeWithinTheMap) {
    const ViewRect corner = viewRect(kWindow, {}, {100, -100}, 20000, 20000);
    EXPECT_EQ(corner.x, 0);
    EXPECT_EQ(corner.y, 0);
    EXPECT_EQ(corner.width, 1136);
    EXPECT_EQ(corner.height, 640);
    const ViewRect middle = viewRect(kWindow, {}, {5000, -4000}, 20000, 20000);
    // Centred: 5000 − 1136 / 2 and 4000 − 640 / 2, the world y flipped to map y.
    EXPECT_EQ(middle.x, 5000 - 568);
    EXPECT_EQ(middle.y, 4000 - 320);
    // The offset widens the margin kept from the map's edges.
    const ViewRect offset = viewRect(kWindow, {32, 16}, {100, -100}, 20000, 20000);
    EXPECT_EQ(offset.x, 0);
    EXPECT_EQ(offset.y, 0);
    // On a map smaller than the view the far edge wins: the left edge goes negative.
    const ViewRect narrow = viewRect(kWindow, {}, {300, -320}, 660, 20000);
    // 660 − 1136 = −476.
    EXPECT_EQ(narrow.x, 660 - 1136);
}

} // namespace
