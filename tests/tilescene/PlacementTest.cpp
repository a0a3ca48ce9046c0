#include "CCSpriteFrameCache.h"
#include "TileSceneTest.h"
#include "mapData2DTile.h"

#include <cmath>

using namespace cocos2d;
using testsupport::TileAtlasWriter;
using testsupport::TileMapWriter;

namespace {

class PlacementTest : public TileSceneTest {
protected:
    PlacementTest() { setSplits(1000); }

    // A one-cell map at (x, y) of a map of 10 x 10 cells, loaded and filled on one layer.
    Tile* place(int layer, int x, int y, const testsupport::TileCell& cell) {
        TileMapWriter map(10, 10, 2);
        map.cell(static_cast<uint16_t>(x), static_cast<uint16_t>(y)) = cell;
        loadMap("placed", map);
        scene->LoadOneTile(layer, x, y);
        tick();
        return tileAt(layer, x, y);
    }

    enum Parent { kTiles, kSmallTiles, kObjects };
    Node* root(Parent parent) const {
        return parent == kTiles ? tilesNode : parent == kSmallTiles ? smallTilesNode : objectsNode;
    }
};

TEST_F(PlacementTest, LoadOneTileMakesATileOnlyWhereTheLayerShowsAnImage) {
    TileMapWriter map(10, 10, 2);
    map.cell(3, 4).BkImg = 5;
    map.cell(4, 4).BkImg = 0x8005; // the obstacle bit is no part of the image
    map.cell(5, 5).FrImg = 9;
    map.cell(5, 5).Area = 18;
    map.cell(6, 5).FrImg = 9;
    map.cell(6, 5).Area = 255;
    map.cell(7, 5) = {0, 0, 10, 0x85, 0x83};
    map.cell(8, 5) = {0, 0, 10, 0x85, 0x03};
    loadMap("cells", map);
    struct Case {
        int layer, x, y;
        bool made;
        int library, image;
    };
    const Case cases[] = {
        {0, 3, 4, false, 0, 0},  {0, 4, 4, true, 1, 4},      {1, 4, 4, false, 0, 0},
        {2, 5, 5, false, 0, 0},  {2, 6, 5, true, 0, 8},      {2, 7, 5, true, 1, 12},
        {2, 8, 5, true, 1, 9},   {3, 4, 4, false, 0, 0},     {0, 40, 4, false, 0, 0},
        {0, -2, 4, false, 0, 0}, {2, 70000, 5, false, 0, 0},
    };
    for (const Case& c : cases) {
        scene->LoadOneTile(c.layer, c.x, c.y);
        const Tile* tile = tileAt(c.layer, c.x, c.y);
        ASSERT_EQ(tile != nullptr, c.made) << c.layer << " " << c.x << "," << c.y;
        if (tile != nullptr) {
            EXPECT_EQ(tile->library, c.library) << c.x;
            EXPECT_EQ(tile->image, c.image) << c.x;
            EXPECT_EQ(tile->mapName, "cells");
        }
    }
    // A loaded tile is never replaced, even when its cell changed.
    const Tile* before = tileAt(0, 4, 4);
    scene->GetMapData2DPtr()->GetTileInfo(4, 4)->BkImg = 77;
    scene->LoadOneTile(0, 4, 4);
    EXPECT_EQ(tileAt(0, 4, 4), before);
    EXPECT_EQ(before->image, 4);
}

TEST_F(PlacementTest, EachLayerGoesToItsNodeAtItsPlaceAndDrawOrder) {
    struct Case {
        int layer;
        testsupport::TileCell cell;
        int width, height;
        Parent parent;
        Vec2 position;
        int z;
    };
    // Cell (2, 4): top-left corner at (96, -128); standing objects of row 4 at z 118.
    const Case cases[] = {
        {0, {3}, 96, 64, kTiles, {96, -128}, 10000},
        {1, {0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 4}, 48, 32, kSmallTiles, {96, -128}, 50000},
        {2, {0, 0, 3, 0, 0, 0, 0, 6}, 48, 32, kSmallTiles, {96, -128}, 1070000},
        {2, {0, 0, 3, 0, 0, 0, 0, 6}, 96, 64, kSmallTiles, {96, -128}, 1070000},
        {2, {0, 0, 3, 0, 0, 0, 0, 6}, 48, 33, kObjects, {96, -127}, 118},
        {2, {0, 0, 3, 0, 0, 0, 0, 6}, 96, 128, kObjects, {96, -32}, 118},
    };
    for (const Case& c : cases) {
        SpriteFrameCache::getInstance()->removeSpriteFrames();
        const int library = c.layer == 0 ? 1 : c.layer == 1 ? 5 : 7;
        cacheFrame(c.layer, library, 2, c.width, c.height);
        scene->UnloadAll();
        Tile* tile = place(c.layer, 2, 4, c.cell);
        ASSERT_NE(tile, nullptr);
        ASSERT_NE(tile->sprite, nullptr) << c.layer << " " << c.width;
        EXPECT_EQ(tile->sprite->getParent(), root(c.parent)) << c.layer << " " << c.height;
        EXPECT_EQ(tile->sprite->getPosition(), c.position) << c.layer << " " << c.height;
        EXPECT_EQ(tile->sprite->getLocalZOrder(), c.z) << c.layer << " " << c.height;
        EXPECT_EQ(tile->sprite->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    }
}

TEST_F(PlacementTest, StandingObjectsAreDrawnRowByRow) {
    for (int row : {0, 1, 2}) {
        cacheFrame(2, 1, 0, 48, 64);
        scene->UnloadAll();
        Tile* tile = place(2, 1, row, {0, 0, 1});
        ASSERT_NE(tile->sprite, nullptr);
        EXPECT_EQ(tile->sprite->getLocalZOrder(), static_cast<int>(row * 32 - 9.6)) << row;
    }
}

TEST_F(PlacementTest, AnimatedObjectsPlayTheirFramesWithTheirOffset) {
    for (int image = 4; image < 8; ++image)
        cacheFrame(2, 2, image, 48, 80);
    scene->SetFrameAnimOffset(1, 4, 5, -7);
    // AniFrame 0x84: four frames, an animation of three (images 4 to 6).
    Tile* tile = place(2, 1, 1, {0, 0, 5, 0, 0, 0x84, 0, 1});
    ASSERT_NE(tile->sprite, nullptr);
    Sprite* sprite = tile->sprite;
    EXPECT_EQ(tile->frames, 4);
    EXPECT_EQ(sprite->getPosition(), Vec2(48 + 5, 80 - 32 - 32 - 7));
    EXPECT_EQ(sprite->getLocalZOrder(), 23);
    EXPECT_EQ(sprite->getBlendFunc(), (BlendFunc{GL_ONE, GL_ONE_MINUS_SRC_COLOR}));
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 1u);
    EXPECT_TRUE(sprite->isVisible());
    // The frames run at 0.05 s each: after 0.05 s the second one shows.
    SpriteFrame* first = sprite->getSpriteFrame();
    harness.stepFrame(4);
    EXPECT_NE(sprite->getSpriteFrame(), first);
}

TEST_F(PlacementTest, AnAnimationWithoutFramesRunsNothing) {
    cacheFrame(2, 2, 4, 48, 80);
    // One frame gives an animation of no frames.
    Tile* tile = place(2, 1, 1, {0, 0, 5, 0, 0, 0x81, 0, 1});
    ASSERT_NE(tile->sprite, nullptr);
    EXPECT_EQ(tile->sprite->getNumberOfRunningActions(), 0u);
    harness.stepFrame(10);
    EXPECT_EQ(tile->sprite->getSpriteFrame()->getRect().size.height, 80);
}

TEST_F(PlacementTest, AnimatedObjectsOfAMapThatIgnoresAnimationsAreHidden) {
    cacheFrame(2, 2, 4, 48, 80);
    cacheFrame(2, 2, 5, 48, 80);
    scene->SetIgnoreAnim("placed", true);
    Tile* tile = place(2, 1, 1, {0, 0, 5, 0, 0, 0x83, 0, 1});
    ASSERT_NE(tile->sprite, nullptr);
    EXPECT_FALSE(tile->sprite->isVisible());
    EXPECT_EQ(tile->sprite->getNumberOfRunningActions(), 0u);
}

TEST_F(PlacementTest, ATileFilledWithoutItsRootNodeKeepsItsSprite) {
    cacheFrame(1, 1, 0);
    // The fixture's nodes leave the scene with the first SetRootNode; they come back later.
    Node* const roots[] = {tilesNode, smallTilesNode, objectsNode, miniMapNode, debugNode};
    for (Node* node : roots)
        node->retain();
    // No root nodes: the tile's own reference keeps the sprite over the autorelease pool.
    scene->SetRootNode(nullptr, nullptr, nullptr, nullptr, nullptr);
    Tile* tile = place(1, 0, 0, {0, 1});
    ASSERT_NE(tile->sprite, nullptr);
    harness.stepFrame(2);
    EXPECT_EQ(tile->sprite->getParent(), nullptr);
    EXPECT_EQ(tile->sprite->getReferenceCount(), 1u);
    // Under a root node that is then replaced, the sprite leaves with its node but stays alive.
    Node* replaced = Node::create();
    running->addChild(replaced);
    scene->SetRootNode(nullptr, replaced, nullptr, nullptr, nullptr);
    scene->UnloadAll();
    tile = place(1, 0, 0, {0, 1});
    ASSERT_EQ(tile->sprite->getParent(), replaced);
    for (Node* node : roots) {
        running->addChild(node);
        node->release();
    }
    scene->SetRootNode(tilesNode, smallTilesNode, objectsNode, miniMapNode, debugNode);
    replaced->removeAllChildren();
    harness.stepFrame(2);
    EXPECT_EQ(tile->sprite->getReferenceCount(), 1u);
    scene->UnloadAll();
    EXPECT_EQ(loader().GetSpritePoolSize(), 1u);
}

} // namespace

namespace {

TEST_F(PlacementTest, AFrameShowsTheThreeLayersInTheirOrder) {
    TileMapWriter map(4, 4, 2);
    map.cell(0, 0).BkImg = 1; // a background of 2 x 2 cells
    map.cell(1, 0).MidImg = 1;
    map.cell(2, 0).MidImg = 1;
    map.cell(1, 1).FrImg = 1; // standing: reaches up over (1, 0)
    map.cell(0, 1).FrImg = 2; // flat: among the small tiles
    cacheFrame(0, 1, 0, 96, 64);
    cacheFrame(1, 1, 0);
    cacheFrame(2, 1, 0, 48, 64);
    cacheFrame(2, 1, 1);
    loadMap("drawn", map);
    scene->LoadTilesInRect(Rect(0, 0, 3, 3));
    scene->LoadObjsInRect(Rect(0, 0, 3, 3));
    tick();
    // Row 0 of the map at the top of the frame.
    const float top = Director::getInstance()->getWinSize().height;
    for (Node* root : {tilesNode, smallTilesNode, objectsNode})
        root->setPositionY(top);
    harness.stepFrame();
    const testsupport::Pixels frame = testsupport::readFrame();
    ASSERT_GT(frame.width, 0);
    struct Case {
        int x, y;
        uint32_t colour;
    };
    const Case cases[] = {
        {0, 0, TileAtlasWriter::colourOf(0, 1, 0)}, {1, 0, TileAtlasWriter::colourOf(2, 1, 0)},
        {0, 1, TileAtlasWriter::colourOf(2, 1, 1)}, {1, 1, TileAtlasWriter::colourOf(2, 1, 0)},
        {2, 0, TileAtlasWriter::colourOf(1, 1, 0)},
    };
    for (const Case& c : cases) {
        // The centre of the cell, rows counted from the top of the frame.
        EXPECT_EQ(frame.at(c.x * 48 + 24, c.y * 32 + 16), c.colour) << c.x << "," << c.y;
    }
}

} // namespace
