#include "pathFindAStar.h"
#include "GridMaps.h"
#include "HostHarness.h"
#include "LiteralAStar.h"
#include "TileMapWriter.h"
#include "mapData2DRectGrid.h"
#include "mapData2DTile.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

using Point = pathFind::Point;
using Path = std::vector<Point>;

using testsupport::drawGrid;

namespace {

std::unique_ptr<mapData2DRectGrid> openGrid(int rows, int cols) {
    return testsupport::filledGrid(rows, cols, 0);
}

// The fast finder and the literal one on the same requests.
struct BothFinders {
    pathFindAStar fast;
    testsupport::LiteralAStar literal;
    int found = 0; // requests with a path

    // Expects the same results from both; run it under ASSERT_NO_FATAL_FAILURE.
    void compare(mapData2D& map, int sx, int sy, int ex, int ey) {
        const int expected = literal.FindPath(sx, sy, ex, ey, &map);
        ASSERT_EQ(fast.FindPath(sx, sy, ex, ey, &map), expected);
        ASSERT_EQ(*fast.GetPathPoints(), *literal.GetPathPoints());
        ASSERT_EQ(fast.GetExpandedCount(), literal.GetExpandedCount());
        found += expected > 0;
    }
};

// A map of the largest size with two random rooms far apart along its top row, joined by a
// corridor from the near room's top right cell to the far room's top left one; the rest is
// blocked.
class FarApartRooms : public mapData2D {
public:
    static constexpr int kRoom = 30;
    static constexpr int kFarX = 40000;

    explicit FarApartRooms(std::mt19937& random)
        : near(testsupport::randomGrid(kRoom, kRoom, 0.3, random)),
          far(testsupport::randomGrid(kRoom, kRoom, 0.3, random)) {
        near->setObstacle(kRoom - 1, 0, 0);
        far->setObstacle(0, 0, 0);
    }

    int isObstacle(int x, int y) override {
        if (y == 0 && x >= kRoom && x < kFarX)
            return 0;
        if (x >= kFarX)
            return far->isObstacle(x - kFarX, y);
        return x < kRoom ? near->isObstacle(x, y) : 1;
    }
    int isCover(int, int) override { return 0; }
    int getMapDataRows() override { return 65535; }
    int getMapDataCols() override { return 65535; }

    mapData2DRectGrid& nearRoom() { return *near; }
    mapData2DRectGrid& farRoom() { return *far; }

private:
    std::unique_ptr<mapData2DRectGrid> near;
    std::unique_ptr<mapData2DRectGrid> far;
};

} // namespace

TEST(AStar, WorkedExampleExpandsInOrderOfFThenEntry) {
    auto map = openGrid(3, 3);
    pathFindAStar finder;
    EXPECT_EQ(finder.FindPath(0, 0, 2, 0, map.get()), 2);
    EXPECT_EQ(finder.GetPathLength(), 2);
    EXPECT_EQ(*finder.GetPathPoints(), (Path{{2, 0}, {1, 0}}));
    // The start, (1, 0), (0, 1), (1, 1), then the goal.
    EXPECT_EQ(finder.GetExpandedCount(), 5);
}

TEST(AStar, RequestsAndTheirResults) {
    auto open = openGrid(4, 4);
    auto walled = drawGrid({"....", "..##", "..#.", "..##"}); // (3, 2) is shut in
    auto squeeze = drawGrid({".#", "#."});
    auto blockedStart = drawGrid({"#..", "...", "..."});
    const struct {
        const char* name;
        mapData2D* map;
        int sx, sy, ex, ey;
        int length;
        Path path;
    } cases[] = {
        {"goal next to start", open.get(), 1, 1, 2, 2, 1, {{2, 2}}},
        {"start is goal", open.get(), 1, 1, 1, 1, 0, {}},
        {"goal on obstacle", walled.get(), 0, 0, 2, 1, 0, {}},
        {"goal one column past the map", open.get(), 0, 0, 4, 0, 0, {}},
        {"goal one row past the map", open.get(), 0, 0, 0, 4, 0, {}},
        {"negative goal", open.get(), 1, 1, -1, 0, 0, {}},
        {"no map", nullptr, 0, 0, 1, 1, 0, {}},
        {"goal walled off", walled.get(), 0, 0, 3, 2, 0, {}},
        {"diagonal between two obstacles", squeeze.get(), 0, 0, 1, 1, 1, {{1, 1}}},
        {"start on an obstacle", blockedStart.get(), 0, 0, 2, 0, 2, {{2, 0}, {1, 0}}},
    };
    pathFindAStar finder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each request first forgets the path before it, refused or not.
        ASSERT_EQ(finder.FindPath(0, 0, 3, 3, open.get()), 3);
        EXPECT_EQ(finder.FindPath(c.sx, c.sy, c.ex, c.ey, c.map), c.length);
        EXPECT_EQ(finder.GetPathLength(), c.length);
        EXPECT_EQ(*finder.GetPathPoints(), c.path);
    }
}

TEST(AStar, WalledOffGoalExpandsEveryReachableCell) {
    auto map = drawGrid({"......", ".####.", ".#..#.", ".#.##.", ".####.", "......"});
    pathFindAStar finder;
    EXPECT_EQ(finder.FindPath(0, 0, 2, 2, map.get()), 0);
    EXPECT_EQ(finder.GetExpandedCount(), 20); // the outer ring
}

TEST(AStar, ClosedDoorOfATileMapIsNoGoal) {
    testsupport::TempDir dir;
    testsupport::TileMapWriter writer(3, 1, 0);
    writer.cell(2, 0).DoorIndex = 0x81;
    std::unique_ptr<mapData2DTile> map(mapData2DTile::Create());
    ASSERT_TRUE(map->LoadData(dir.write("door.map", writer.bytes()).c_str()));
    pathFindAStar finder;
    EXPECT_EQ(finder.FindPath(0, 0, 2, 0, map.get()), 0);
    map->setDoorOffset(2, 0, 0x80); // opened
    EXPECT_EQ(finder.FindPath(0, 0, 2, 0, map.get()), 2);
}

TEST(AStar, DistantGoalsDoNotOverflowTheCosts) {
    // A corridor with a pocket beside its start. Squared distances past 2^31 would turn the
    // pocket's F negative, and the search would go back to expand it on the way.
    auto map = openGrid(2, 60000);
    for (int x = 11; x < 60000; ++x)
        map->setObstacle(x, 1, 1);
    pathFindAStar finder;
    testsupport::LiteralAStar literal;
    ASSERT_EQ(literal.FindPath(0, 0, 50000, 0, map.get()), 50000);
    ASSERT_EQ(finder.FindPath(0, 0, 50000, 0, map.get()), 50000);
    EXPECT_EQ(*finder.GetPathPoints(), *literal.GetPathPoints());
    EXPECT_EQ(finder.GetExpandedCount(), 50001); // straight on: the pocket is never expanded
    EXPECT_EQ(literal.GetExpandedCount(), 50001);
}

TEST(AStar, MapClaimingAHugeSizeCostsOnlyTheCellsItHas) {
    // 65535 x 65535 cells in the header, the first 100 rows of column 0 in the file.
    testsupport::TempDir dir;
    testsupport::TileMapWriter writer(65535, 65535, 0);
    std::unique_ptr<mapData2DTile> map(mapData2DTile::Create());
    ASSERT_TRUE(map->LoadData(dir.write("huge.map", writer.bytes(100)).c_str()));
    pathFindAStar finder;
    EXPECT_EQ(finder.FindPath(0, 0, 0, 99, map.get()), 99);
    map->setObstacle(0, 50, 1);
    EXPECT_EQ(finder.FindPath(0, 0, 0, 99, map.get()), 0);
    EXPECT_EQ(finder.GetExpandedCount(), 50);
}

TEST(AStar, StaysExactWhenTheSearchStampWrapsRound) {
    // The first search sees (71, 0) shut in, far from where the next 65534 searches look; the
    // search whose stamp repeats the first one's must not take what it left for its own.
    std::string cells(130, '.');
    cells[69] = cells[72] = '#';
    auto pocket = drawGrid({cells});
    auto open = openGrid(1, 130);
    pathFindAStar finder;
    ASSERT_EQ(finder.FindPath(70, 0, 74, 0, pocket.get()), 0);
    for (int i = 0; i < 65534; ++i)
        finder.FindPath(0, 0, 1, 0, open.get());
    EXPECT_EQ(finder.FindPath(70, 0, 74, 0, open.get()), 4);
}

TEST(AStar, MatchesTheLiteralScanOnRandomMaps) {
    std::mt19937 random(20240607);
    BothFinders finders;
    for (int mapIndex = 0; mapIndex < 400; ++mapIndex) {
        const bool large = mapIndex % 40 == 0; // now and then past one 64-cell page
        std::uniform_int_distribution<int> side(1, large ? 150 : 40);
        const int rows = side(random);
        const int cols = side(random);
        const double density = std::uniform_real_distribution<double>(0.0, 0.45)(random);
        const auto grid = testsupport::randomGrid(rows, cols, density, random);
        mapData2DRectGrid& map = *grid;
        // Starts and goals a little beyond the edges too.
        std::uniform_int_distribution<int> px(-1, cols);
        std::uniform_int_distribution<int> py(-1, rows);
        for (int request = 0; request < 6; ++request) {
            const int sx = px(random), sy = py(random), ex = px(random), ey = py(random);
            SCOPED_TRACE(::testing::Message()
                         << "map " << mapIndex << " (" << cols << " x " << rows << "): " << sx
                         << "," << sy << " -> " << ex << "," << ey);
            ASSERT_NO_FATAL_FAILURE(finders.compare(map, sx, sy, ex, ey));
        }
    }
    EXPECT_GT(finders.found, 500); // most requests find a path, so the paths were really compared
}

TEST(AStar, MatchesTheLiteralScanWhenKeysOutgrowSixtyFourBits) {
    // The orders of 65535 x 65535 cells and a squared distance past 2^30 do not fit in one 64-bit
    // key, so the search takes wider ones.
    std::mt19937 random(4242);
    BothFinders finders;
    for (int request = 0; request < 8; ++request) {
        FarApartRooms map(random);
        auto freeCell = [&random](mapData2DRectGrid& room) {
            std::uniform_int_distribution<int> inRoom(0, FarApartRooms::kRoom - 1);
            for (;;) {
                const int x = inRoom(random);
                const int y = inRoom(random);
                if (room.isObstacle(x, y) == 0)
                    return std::pair{x, y};
            }
        };
        auto [sx, sy] = freeCell(map.nearRoom());
        auto [ex, ey] = freeCell(map.farRoom());
        ex += FarApartRooms::kFarX;
        if (request % 2 == 1) {
            std::swap(sx, ex);
            std::swap(sy, ey);
        }
        SCOPED_TRACE(::testing::Message() << sx << "," << sy << " -> " << ex << "," << ey);
        ASSERT_NO_FATAL_FAILURE(finders.compare(map, sx, sy, ex, ey));
    }
    EXPECT_GE(finders.found, 4); // most requests cross the corridor
}
