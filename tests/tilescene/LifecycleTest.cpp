/*
 * Checks what the tile scene does as maps change and completions arrive late: which loads are kept
 * or dropped, who owns map data and mini-map sprites, callbacks that change the scene while they
 * run, and what Cleanup leaves behind. The fixture records every map-data load as "name WxH" and
 * every mini-map completion as "mini name file" in one list, so order across both kinds can be
 * compared.
 */
#include "LoopbackHttpServer.h"
#include "TileSceneTest.h"
#include "aiManager.h"
#include "httpDownloader.h"
#include "mapData2DTile.h"

#include <string>
#include <vector>

using namespace cocos2d;
using testsupport::TileMapWriter;

namespace {

class LifecycleTest : public TileSceneTest {
protected:
    LifecycleTest() {
        scene->SetLoadMapDataCallback([this](const std::string& name, int width, int height) {
            calls.push_back(name + " " + std::to_string(width) + "x" + std::to_string(height));
        });
        scene->SetLoadMiniCallback([this](const std::string& name, const std::string& file) {
            calls.push_back("mini " + name + " " + file);
        });
    }

    // Loads a map file straight into a new mapData2DTile, bypassing the scene, so a test can hand
    // finished data to LoadMapDataCompleted under any name.
    static mapData2DTile* mapOf(uint16_t cols, uint16_t rows, testsupport::TempDir& folder) {
        mapData2DTile* data = mapData2DTile::Create();
        EXPECT_TRUE(
            data->LoadData(folder.write("m.map", TileMapWriter(cols, rows, 0).bytes()).c_str()));
        return data;
    }

    std::vector<std::string> calls;
    testsupport::TempDir files;
};

TEST_F(LifecycleTest, TheSameMapIsNotLoadedTwice) {
    writeMap("maps/a.map", TileMapWriter(100, 80, 0));
    writeMap("maps/b.map", TileMapWriter(10, 10, 0));
    scene->LoadMap("a", "maps/a.map", "");
    // The name matches the current map, so the call is ignored even though the map file and mini
    // file differ.
    scene->LoadMap("a", "maps/b.map", "mini.png");
    EXPECT_EQ(calls, (std::vector<std::string>{"a 4800x2560"}));
    EXPECT_EQ(scene->GetMapDataFile(), "maps/a.map");
}

TEST_F(LifecycleTest, AMapLeftBeforeItsDownloadCompletesIsNeverLoaded) {
    testsupport::LoopbackHttpServer server;
    httpDownloader::Inst()->SetDownloadURL(server.root());
    server.serve("/maps/a.map", TileMapWriter(3, 3, 0).bytes());
    writeMap("maps/b.map", TileMapWriter(10, 10, 0));
    scene->LoadMap("a", "maps/a.map", "");
    // Only A's transfer starts; switching to B before it ends makes A expired.
    tick(); // A's download starts
    scene->LoadMap("b", "maps/b.map", "");
    ASSERT_TRUE(frameUntil([&] {
        tick();
        return !loader().IsDownloadInFlight() && server.requests().size() == 1;
    }));
    EXPECT_EQ(calls, (std::vector<std::string>{"b 480x320"}));
    // B's 10 columns give 10 x 48 = 480 pixels.
    EXPECT_EQ(scene->GetMapWidthInPixel(), 480);
    // A late completion for A is destroyed, not kept.
    harness.log().clear();
    // Handed in under A's expired name, the data is logged as expired and not used: the width
    // stays at B's.
    scene->LoadMapDataCompleted("a", mapOf(3, 3, files));
    EXPECT_TRUE(harness.log().contains("LoadMapDataCompleted mapData expired!!"));
    EXPECT_EQ(scene->GetMapWidthInPixel(), 480);
}

TEST_F(LifecycleTest, TheKeptMapDataHandedInAgainIsNotDestroyed) {
    scene->LoadMap("a", "", "");
    mapData2DTile* data = mapOf(100, 80, files);
    scene->LoadMapDataCompleted("a", data);
    // Handing in the data the scene already holds keeps it alive, yet the load callback still runs
    // again, giving two entries.
    scene->LoadMapDataCompleted("a", data);
    EXPECT_EQ(scene->GetMapData2DPtr(), data);
    EXPECT_EQ(data->getMapDataCols(), 100);
    // Even under a name that has expired.
    scene->LoadMapDataCompleted("old", data);
    EXPECT_EQ(data->getMapDataRows(), 80);
    EXPECT_EQ(calls, (std::vector<std::string>{"a 4800x2560", "a 4800x2560"}));
    // A null completion leaves the held data in place.
    scene->LoadMapDataCompleted("a", nullptr);
    EXPECT_EQ(scene->GetMapData2DPtr(), data);
}

TEST_F(LifecycleTest, AMiniMapWithoutASpriteStillCallsBack) {
    scene->LoadMap("a", "", "");
    // The picture does not exist, so this only queues a download and calls back nothing yet.
    scene->LoadMiniTex("a", "mini/a.png"); // missing: queued for download
    scene->LoadMiniTexCompleted("a", nullptr);
    // "a" is current and is called back even with no sprite; "b" is not current, so it is only
    // logged as expired.
    scene->LoadMiniTexCompleted("b", nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"mini a mini/a.png"}));
    EXPECT_TRUE(harness.log().contains("LoadMiniTexCompleted mapData expired!!"));
}

TEST_F(LifecycleTest, AMiniMapSpriteSurvivesItsOldPlaceUnderTheMiniMapNode) {
    scene->LoadMapDataCompleted("", mapOf(10, 5, files));
    // The sprite's only owner is the mini-map node, which the completion empties first.
    Sprite* sprite = Sprite::create();
    miniMapNode->addChild(sprite);
    harness.stepFrame();
    // The sprite is sized to the whole map, 10 x 48 by 5 x 32 = 480 x 160, and anchored at its
    // top-left corner.
    scene->LoadMiniTexCompleted("", sprite);
    ASSERT_EQ(miniMapNode->getChildrenCount(), 1);
    EXPECT_EQ(miniMapNode->getChildren().front(), sprite);
    EXPECT_EQ(sprite->getContentSize(), Size(480, 160));
    EXPECT_EQ(sprite->getAnchorPoint(), Vec2::ANCHOR_TOP_LEFT);
}

TEST_F(LifecycleTest, CallbacksThatReplaceThemselvesOrSwitchMapsAreSafe) {
    writeMap("maps/a.map", TileMapWriter(3, 3, 0));
    writeMap("maps/b.map", TileMapWriter(4, 4, 0));
    harness.root().write("assets/mini/a.png", testsupport::encodePng(testsupport::solidPixels(
                                                  4, 4, testsupport::rgba(9, 9, 9))));
    // The callback of A drops itself (its captures with it) and switches to B.
    std::string seen;
    scene->SetLoadMapDataCallback(
        [this, &seen, tag = std::string("first")](const std::string& name, int, int) {
            seen += tag + ":" + name + " ";
            scene->SetLoadMapDataCallback(nullptr);
            scene->LoadMap("b", "maps/b.map", "");
            seen += tag + " ";
        });
    scene->LoadMap("a", "maps/a.map", "mini/a.png");
    EXPECT_EQ(seen, "first:a first ");
    EXPECT_EQ(scene->GetMapName(), "b");
    // B is 4 columns, so 4 x 48 = 192.
    EXPECT_EQ(scene->GetMapWidthInPixel(), 192);
    // A's mini-map was not asked for once the map had changed.
    EXPECT_EQ(calls, std::vector<std::string>{});
    EXPECT_EQ(scene->GetMiniFile(), "");
}

TEST_F(LifecycleTest, SetRootNodeWithTheSameNodesKeepsThem) {
    scene->SetRootNode(tilesNode, smallTilesNode, objectsNode, miniMapNode, debugNode);
    harness.stepFrame();
    for (Node* node : {tilesNode, smallTilesNode, objectsNode, miniMapNode, debugNode}) {
        EXPECT_EQ(node->getParent(), running);
        // Setting the same nodes again neither adds nor drops a reference.
        EXPECT_EQ(node->getReferenceCount(), 2u); // its parent and the scene
    }
}

TEST_F(LifecycleTest, CleanupEmptiesThePoolsAndTheDumpSaysSo) {
    setSplits(1000);
    TileMapWriter map(4, 4, 0);
    for (uint16_t x = 0; x < 4; ++x) {
        map.cell(x, 0) = {1, 2, 3};
        map.cell(x, 1) = {0, 2};
    }
    loadMap("a", map);
    scene->LoadTilesInRect(Rect(0, 0, 3, 3));
    scene->LoadObjsInRect(Rect(0, 0, 3, 3));
    tick();
    // Unloading a tile after loading gives the dump a cache entry to report.
    scene->UnloadOneTile(1, 0, 0);
    tick();
    harness.log().clear();
    scene->TestInfo();
    const std::vector<std::string> lines = harness.log().lines();
    ASSERT_GE(lines.size(), 4u);
    const std::vector<std::string> head(lines.begin(), lines.begin() + 4);
    // The first four dump lines give the pool counts and the cache size and limit for the loaded 4
    // x 4 map.
    EXPECT_EQ(head, (std::vector<std::string>{"tiles Tile:2", "tiles SmTile:7", "tiles Obj:4",
                                              "tiles cache:1 max:14, 1"}));
    EXPECT_TRUE(harness.log().contains("is atlas refTiles count == tiles count? :1"));
    scene->Cleanup();
    harness.log().clear();
    scene->TestInfo();
    // After Cleanup both the cache size and its limit read 0.
    EXPECT_TRUE(harness.log().contains("tiles cache:0 max:0, 1"));
}

} // namespace
