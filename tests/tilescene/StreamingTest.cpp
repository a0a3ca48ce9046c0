/*
 * Tests how followPlayer streams tiles. From the player's position, the window size, the camera's
 * zoom and the view-centre offset, the scene works out a tiles rectangle for layers 0 and 1 and an
 * objects rectangle for layer 2; it then loads the cells inside them and unloads the others.
 * loadDense gives every cell an image, so expectView can compare each layer's loaded cells with
 * the rectangles, and ids tells a kept tile from a reloaded one. The last test walks
 * LiteralTileScene in step and compares tile counts, positions and draw orders.
 */
#include "LiteralTileScene.h"
#include "TileSceneTest.h"

#include <map>
#include <random>
#include <set>
#include <utility>

using namespace cocos2d;
using testsupport::TileMapWriter;

namespace {

using Cell = std::pair<int, int>;
using Cells = std::set<Cell>;

class StreamingTest : public TileSceneTest {
protected:
    // The window size sets the rectangles' edges: 1136 / 2 = 568 pixels on each side of the
    // centre, and 320 above and below.
    StreamingTest() { setWindow(1136, 640); }

    // Every cell shows an image on every layer (layer 0 at even cells only).
    void loadDense(int cols, int rows) {
        // Each cell gets image 1 on the background, middle and object layer.
        TileMapWriter map(static_cast<uint16_t>(cols), static_cast<uint16_t>(rows), 0);
        for (int x = 0; x < cols; ++x) {
            for (int y = 0; y < rows; ++y)
                map.cell(static_cast<uint16_t>(x), static_cast<uint16_t>(y)) = {1, 1, 1};
        }
        loadMap("dense", map);
        // Remembered so that loaded scans only the map's own cells.
        _cols = cols;
        _rows = rows;
    }

    Cells loaded(int layer) const {
        Cells cells;
        for (int x = 0; x < _cols; ++x) {
            for (int y = 0; y < _rows; ++y) {
                if (tileAt(layer, x, y) != nullptr)
                    cells.insert({x, y});
            }
        }
        return cells;
    }

    static Cells cellsOf(const CellRect& rect, bool evenOnly = false) {
        Cells cells;
        // CellRect edges are inclusive: {0, 0, 17, 17} covers 18 by 18 cells.
        for (int x = rect.left; x <= rect.right; ++x) {
            for (int y = rect.top; y <= rect.bottom; ++y) {
                // Layer-0 tiles are expected only at cells whose column and row are both even.
                if (!evenOnly || (x % 2 == 0 && y % 2 == 0))
                    cells.insert({x, y});
            }
        }
        return cells;
    }

    // The loaded tiles are exactly those of the current rectangles.
    void expectView(const std::string& where) {
        // Layers 0 and 1 follow the tiles rectangle, and layer 2 the objects rectangle.
        EXPECT_EQ(loaded(0), cellsOf(scene->GetTilesRect(), true)) << where;
        EXPECT_EQ(loaded(1), cellsOf(scene->GetTilesRect())) << where;
        EXPECT_EQ(loaded(2), cellsOf(scene->GetObjsRect())) << where;
    }

    // The ids of the loaded tiles of a layer by cell.
    std::map<Cell, uint32_t> ids(int layer) const {
        std::map<Cell, uint32_t> result;
        for (const Cell& cell : loaded(layer))
            result[cell] = tileAt(layer, cell.first, cell.second)->id;
        return result;
    }

    void follow(float x, float y) { scene->followPlayer(Vec2(x, y)); }

    int _cols = 0;
    int _rows = 0;
};

// Lets a rectangle be compared with {left, top, right, bottom}.
bool operator==(const CellRect& a, const std::vector<int>& b) {
    return std::vector<int>{a.left, a.top, a.right, a.bottom} == b;
}

TEST_F(StreamingTest, TheFirstFollowLoadsEveryCellOfBothRectangles) {
    loadDense(60, 50);
    follow(100, -100);
    EXPECT_TRUE(scene->GetTilesRect() == (std::vector<int>{0, 0, 17, 17}));
    // The objects rectangle has the tiles rectangle's width but reaches 12 rows further down.
    EXPECT_TRUE(scene->GetObjsRect() == (std::vector<int>{0, 0, 17, 29}));
    expectView("first follow");
    EXPECT_NE(tileAt(0, 0, 0), nullptr);
    EXPECT_NE(tileAt(2, 0, 0), nullptr);
}

TEST_F(StreamingTest, AMoveTouchesOnlyTheStripsThatEnterOrLeave) {
    loadDense(100, 100);
    struct Case {
        float dx, dy;
    };
    // One column right, then one cell diagonally (down and left).
    for (const Case& move : {Case{48, 0}, Case{-48, -32}}) {
        // Going back to the start position first gives both moves the same view to start from.
        follow(2400, -1600);
        const auto before = ids(1);
        const auto objectsBefore = ids(2);
        follow(2400 + move.dx, -1600 + move.dy);
        expectView("moved");
        const auto after = ids(1);
        const auto objectsAfter = ids(2);
        // Tiles in both views are the same tiles, not reloaded ones.
        for (const auto& [cell, id] : after) {
            auto kept = before.find(cell);
            if (kept != before.end()) {
                EXPECT_EQ(kept->second, id);
            }
        }
        for (const auto& [cell, id] : objectsAfter) {
            auto kept = objectsBefore.find(cell);
            if (kept != objectsBefore.end()) {
                EXPECT_EQ(kept->second, id);
            }
        }
    }
}

TEST_F(StreamingTest, EdgesRoundUpOnlyPastACellBoundary) {
    loadDense(100, 100);
    struct Case {
        float x, y;
        int right, bottom, objectsBottom;
    };
    // The view is 1136 x 640: its right edge lies at x + 568, its bottom at -y + 320.
    const Case cases[] = {
        {480 - 568, 0, 13, 13, 25},
        {481 - 568, -1, 14, 14, 26},
    };
    for (const Case& c : cases) {
        follow(c.x, c.y);
        EXPECT_EQ(scene->GetTilesRect().right, c.right) << c.x;
        EXPECT_EQ(scene->GetTilesRect().bottom, c.bottom) << c.y;
        EXPECT_EQ(scene->GetObjsRect().bottom, c.objectsBottom) << c.y;
    }
}

TEST_F(StreamingTest, AMapNarrowerThanTheViewIsLoadedWhole) {
    loadDense(5, 100);
    // The map is 5 * 48 = 240 pixels wide, narrower than the 1136-pixel view, so wherever the
    // player stands the rectangle is cut to columns 0 to 4.
    for (float x : {0.f, 100.f, 239.f}) {
        follow(x, -1000);
        EXPECT_EQ(scene->GetTilesRect().left, 0);
        EXPECT_EQ(scene->GetTilesRect().right, 4);
    }
    expectView("narrow");
}

TEST_F(StreamingTest, ReloadAllTileThenFollowLoadsTheWholeViewAgain) {
    loadDense(60, 50);
    follow(600, -600);
    const auto before = ids(1);
    // reloadAllTile unloads every tile, and nothing loads until the next follow.
    scene->reloadAllTile();
    EXPECT_TRUE(loaded(1).empty());
    follow(600, -600);
    expectView("reloaded");
    const auto after = ids(1);
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [cell, id] : after)
        EXPECT_NE(before.at(cell), id);
}

TEST_F(StreamingTest, ARectangleFromTheScriptsCoversBothEnds) {
    loadDense(60, 50);
    // A rectangle of zero size still covers the cell at its origin. Row 3 is odd, so layer 0 gets
    // no tile there.
    scene->LoadTilesInRect(Rect(2, 3, 0, 0));
    EXPECT_EQ(loaded(1), (Cells{{2, 3}}));
    EXPECT_TRUE(loaded(0).empty());
    // In cells, this covers x from -5 to 1.9 and y from -5 to 0.5. Cut to the map, that leaves
    // columns 0 and 1 of row 0.
    scene->LoadObjsInRect(Rect(-5, -5, 6.9f, 5.5f));
    EXPECT_EQ(loaded(2), cellsOf(CellRect{0, 0, 1, 0}));
    // Unloading from column 1 with a huge size takes every object but the one at (0, 0).
    scene->UnloadObjsInRect(Rect(1, 0, 1e9f, 1e9f));
    EXPECT_EQ(loaded(2), (Cells{{0, 0}}));
}

TEST_F(StreamingTest, AZoomOrPositionThatIsNotFiniteChangesNothing) {
    loadDense(60, 50);
    follow(600, -600);
    const CellRect tiles = scene->GetTilesRect();
    const Rect screen = scene->GetScreenRect();
    // A camera of zero width and height gives infinite zoom factors; negative ones a
    // negative zoom.
    for (float size : {0.f, -1136.f}) {
        // Each of these cameras makes follow leave the rectangles as they were.
        scene->SetCamera(Camera::createOrthographic(size, size, 1, 1000));
        follow(2000, -2000);
        EXPECT_EQ(scene->GetTilesRect(), tiles) << size;
    }
    scene->SetCamera(nullptr);
    // A NaN position, a position far beyond the map and an infinite offset are each ignored. The
    // follow to the old position then finds the same rectangle and screen origin.
    follow(std::nanf(""), 0);
    follow(3e38f, 0);
    scene->SetViewCenterOffset(INFINITY, 0);
    follow(600, -600);
    EXPECT_EQ(scene->GetTilesRect(), tiles);
    EXPECT_EQ(scene->GetScreenRect().origin, screen.origin);
}

TEST_F(StreamingTest, AfterAnyWalkTheLoadedTilesAreThoseOfTheCurrentRectangles) {
    loadDense(80, 70);
    // A fixed seed makes every run take the same walk.
    std::mt19937 random(12345);
    const Size windows[] = {{1136, 640}, {1920, 1080}, {480, 320}};
    const float zooms[] = {0, 0.5f, 1.5f, 2};
    float x = 1500;
    float y = -1000;
    for (int step = 0; step < 300; ++step) {
        // Out of ten draws: one changes the window, one the zoom, one jumps to a new position, one
        // sets the offset, and six take a small step.
        switch (random() % 10) {
        case 0: {
            const Size window = windows[random() % 3];
            setWindow(window.width, window.height);
            break;
        }
        case 1: {
            const float zoom = zooms[random() % 4];
            const Size window = Director::getInstance()->getWinSize();
            // A zoom of 0 stands for the default camera.
            scene->SetCamera(zoom == 0 ? nullptr
                                       : Camera::createOrthographic(window.width * zoom,
                                                                    window.height * zoom, 1, 1000));
            break;
        }
        case 2:
            x = static_cast<float>(random() % 4000) - 100;
            y = -static_cast<float>(random() % 2400) + 100;
            break;
        case 3:
            scene->SetViewCenterOffset(static_cast<float>(random() % 200) - 100,
                                       static_cast<float>(random() % 200) - 100);
            break;
        default:
            x += static_cast<float>(static_cast<int>(random() % 121) - 60);
            y += static_cast<float>(static_cast<int>(random() % 81) - 40);
            break;
        }
        follow(x, y);
        // Ticking only now and then checks that the loaded cells match the rectangles whether or
        // not the loader has run.
        if (step % 7 == 0)
            tick();
        expectView("step " + std::to_string(step));
        // The walk stops at the first mismatch rather than repeating it on every later step.
        if (HasFailure())
            return;
    }
}

TEST_F(StreamingTest, AWalkLoadsAndPlacesTheTilesOfTheLiteralStreaming) {
    loadDense(80, 70);
    // Splits and cached frames for every layer let each tile get its sprite in the tick, so
    // sprites can be compared.
    setSplits(1000);
    cacheFrame(0, 1, 0, 96, 64);
    cacheFrame(1, 1, 0);
    cacheFrame(2, 1, 0, 48, 80);
    // The literal scene draws into its own nodes, so it does not change the fixture's nodes.
    Node* literalNodes[3];
    for (Node*& node : literalNodes) {
        node = Node::create();
        running->addChild(node);
    }
    testsupport::LiteralTileScene literal(scene->GetMapData2DPtr(), literalNodes[0],
                                          literalNodes[1], literalNodes[2]);
    for (int layer = 0; layer < 3; ++layer)
        literal.SetAtlasSplit(layer, 1, 1000);
    std::mt19937 random(777);
    float x = 1500;
    float y = -1000;
    for (int step = 0; step < 200; ++step) {
        if (random() % 20 == 0) {
            x = static_cast<float>(random() % 4000);
            y = -static_cast<float>(random() % 2400);
        } else {
            x += static_cast<float>(static_cast<int>(random() % 121) - 60);
            y += static_cast<float>(static_cast<int>(random() % 81) - 40);
        }
        follow(x, y);
        tick();
        literal.followPlayer(Vec2(x, y));
        literal.Tick();
        for (int layer = 0; layer < 3; ++layer) {
            // Both scenes have to hold the same number of tiles on each layer, each under the same
            // key.
            ASSERT_EQ(scene->GetTileCount(layer), literal.layer(layer).size()) << step;
            for (const auto& [key, expected] : literal.layer(layer)) {
                const Tile* tile = scene->FindTile(layer, key);
                ASSERT_NE(tile, nullptr) << step;
                // Both tiles have a sprite or neither does; only sprites are compared for position
                // and draw order.
                ASSERT_EQ(tile->sprite == nullptr, expected->sprite == nullptr) << step;
                if (tile->sprite == nullptr)
                    continue;
                EXPECT_EQ(tile->sprite->getPosition(), expected->sprite->getPosition());
                EXPECT_EQ(tile->sprite->getLocalZOrder(), expected->sprite->getLocalZOrder());
            }
        }
        // A frame passes between steps, so the autorelease pool and running actions work as they
        // would in play.
        harness.stepFrame();
    }
}

} // namespace
