#include "TileSceneTest.h"
#include "mapData2DTile.h"

#include <string>
#include <vector>

using namespace cocos2d;
using testsupport::TileMapWriter;

namespace {

class DoorTest : public TileSceneTest {
protected:
    DoorTest() {
        scene->SetOnOpenDoorFunc([this](int x, int y) { opened.push_back({x, y}); });
        scene->SetOnCloseDoorFunc([this](int x, int y) { closed.push_back({x, y}); });
    }

    // A map of 30 x 30 cells; door 5 at (5, 5), (6, 5) and (15, 5) with frame offset 2 and
    // (5, 6) with offset 0, and door cells elsewhere.
    void loadDoors() {
        TileMapWriter map(30, 30, 0);
        map.cell(5, 5) = {0, 0, 10, 0x85, 0x02};
        map.cell(6, 5) = {0, 0, 20, 0x85, 0x02};
        map.cell(5, 6) = {0, 0, 30, 0x85, 0x00};
        map.cell(15, 5) = {0, 0, 70, 0x85, 0x02}; // ten columns away: the farthest reached
        map.cell(16, 5) = {0, 0, 40, 0x85, 0x02}; // eleven columns away
        map.cell(7, 7) = {0, 0, 50, 0x05, 0x01};  // door 5 without the has-door bit
        map.cell(0, 5) = {0, 0, 60, 0x85, 0x01};  // column 0 holds no door
        map.cell(9, 0) = {0, 0, 60, 0x86, 0x01};  // nor does row 0
        loadMap("doors", map);
        scene->LoadObjsInRect(Rect(0, 0, 29, 29));
    }

    const TileInfo& cell(int x, int y) {
        return *scene->GetMapData2DPtr()->GetTileInfo(static_cast<unsigned>(x),
                                                      static_cast<unsigned>(y));
    }
    bool isOpen(int x, int y) { return (cell(x, y).DoorOffset & 0x80) != 0; }
    int obstacle(int x, int y) { return scene->GetMapData2DPtr()->isObstacle(x, y); }

    using Cells = std::vector<std::pair<int, int>>;
    Cells opened;
    Cells closed;
};

TEST_F(DoorTest, ADoorOpensAndClosesAllItsCellsWithinReach) {
    loadDoors();
    EXPECT_TRUE(scene->canOpenDoor(5, 5));
    EXPECT_FALSE(scene->canOpenDoor(7, 7));
    const Tile* before = tileAt(2, 6, 5);
    scene->openDoor(5, 5);
    EXPECT_EQ(opened, (Cells{{5, 5}}));
    for (auto [x, y] : Cells{{5, 5}, {6, 5}, {5, 6}, {7, 7}, {15, 5}})
        EXPECT_TRUE(isOpen(x, y)) << x << "," << y;
    EXPECT_FALSE(isOpen(16, 5));
    EXPECT_FALSE(isOpen(0, 5)); // within reach, but column 0 is never touched
    EXPECT_FALSE(scene->canOpenDoor(5, 5));
    EXPECT_EQ(obstacle(5, 5), 0);
    // The door's objects were loaded again and show the frame offset.
    EXPECT_NE(tileAt(2, 6, 5), before);
    EXPECT_EQ(tileAt(2, 5, 5)->image, 11);
    EXPECT_EQ(tileAt(2, 6, 5)->image, 21);
    EXPECT_EQ(tileAt(2, 5, 6)->image, 29);

    scene->closeDoor(6, 5);
    EXPECT_EQ(closed, (Cells{{6, 5}}));
    EXPECT_FALSE(isOpen(5, 5));
    EXPECT_FALSE(isOpen(6, 5));
    EXPECT_TRUE(isOpen(5, 6)); // no frame offset: left open, so still passable
    EXPECT_EQ(obstacle(5, 6), 0);
    EXPECT_NE(obstacle(5, 5), 0);
    EXPECT_EQ(tileAt(2, 5, 5)->image, 9);
}

TEST_F(DoorTest, TheFirstColumnAndRowHoldNoDoorsButTheCallbackStillRuns) {
    loadDoors();
    for (auto [x, y] : Cells{{0, 5}, {9, 0}}) {
        EXPECT_FALSE(scene->canOpenDoor(x, y));
        scene->openDoor(x, y);
        EXPECT_FALSE(isOpen(x, y));
    }
    EXPECT_EQ(opened, (Cells{{0, 5}, {9, 0}}));
    // Without map data only the callbacks run.
    scene->UnloadAll();
    scene->closeDoor(5, 5);
    scene->changeGateState(5, 5, false);
    scene->MarkCanWalk(5, 5, false);
    EXPECT_EQ(closed, (Cells{{5, 5}}));
    EXPECT_FALSE(scene->canOpenDoor(5, 5));
}

TEST_F(DoorTest, GatesAndWalkMarksSetTheObstacleBits) {
    TileMapWriter map(12, 12, 0);
    map.cell(8, 8) = {0, 0, 1, 0x87, 0x00}; // a closed door
    loadMap("gates", map);
    scene->changeGateState(5, 5, true);
    const Cells passable = {{5, 5}, {5, 4}, {4, 4}, {4, 5}, {4, 6}, {3, 5}};
    const Cells blocked = {{5, 3}, {6, 4}, {6, 3}};
    for (auto [x, y] : passable)
        EXPECT_EQ(obstacle(x, y), 0) << x << "," << y;
    for (auto [x, y] : blocked)
        EXPECT_NE(obstacle(x, y), 0) << x << "," << y;
    scene->changeGateState(5, 5, false);
    for (const Cells& cells : {passable, blocked}) {
        for (auto [x, y] : cells)
            EXPECT_NE(obstacle(x, y), 0) << x << "," << y;
    }
    // A closed door stays an obstacle whatever the marks say.
    scene->MarkCanWalk(8, 8, true);
    EXPECT_NE(obstacle(8, 8), 0);
    scene->MarkCanWalk(2, 2, false);
    EXPECT_NE(obstacle(2, 2), 0);
    scene->MarkCanWalk(2, 2, true);
    EXPECT_EQ(obstacle(2, 2), 0);
    // Beyond the map, or at column 0, nothing is touched.
    scene->changeGateState(1, 1, false);
    scene->changeGateState(2147483647, -2147483647 - 1, false);
    EXPECT_EQ(obstacle(0, 1), 0);
}

} // namespace
