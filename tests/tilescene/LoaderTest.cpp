/*
 * Tests of the tile scene's loader through the TileSceneTest fixture. Each test writes a small
 * map, asks the scene for cells, advances the loader with tick() and then checks its queues, atlas
 * records, sprite pool and the tiles' sprites. loadColumn builds a one-column map whose tiles are
 * loaded on layer 1. cacheFrames puts frames of library 1 into the sprite frame cache, so a test
 * chooses whether a tile finds its frame at once or has to wait for its atlas. SetLoadParam
 * budgets and setSplits decide how much each tick takes on.
 */
#include "CCSpriteFrameCache.h"
#include "TileSceneTest.h"

#include <functional>
#include <string>
#include <vector>

using namespace cocos2d;
using testsupport::TileAtlasWriter;
using testsupport::TileMapWriter;

namespace {

class LoaderTest : public TileSceneTest {
protected:
    // One column of rows cells, each with small tile image number image + 1 of library 1.
    void loadColumn(int rows, int image = 0) {
        // A map one cell wide and rows cells high; every row gets a middle-layer image.
        TileMapWriter map(1, static_cast<uint16_t>(rows), 2);
        for (int y = 0; y < rows; ++y)
            map.cell(0, static_cast<uint16_t>(y)).MidImg = static_cast<uint16_t>(image + y + 1);
        // The map has to be current before LoadOneTile, because tiles are made from its cells;
        // each call queues one tile for the loader's next tile batch.
        loadMap("column", map);
        for (int y = 0; y < rows; ++y)
            scene->LoadOneTile(1, 0, y);
    }

    // Frames of library 1 on layer 1 in the cache.
    void cacheFrames(int first, int count) {
        for (int image = first; image < first + count; ++image)
            cacheFrame(1, 1, image);
    }
};

TEST_F(LoaderTest, TileBatchesTakeAtMostTheBudgetPerTick) {
    struct Case {
        uint32_t budget;
        std::vector<size_t> queuedAfterEachTick;
    };
    // Trace of the first case: 500 - 180 = 320, then 320 - 180 = 140, and the third tick takes the
    // remaining 140. A budget of 0 leaves all 500 queued, and 1000 empties the queue in one tick.
    const Case cases[] = {
        {180, {320, 140, 0}},
        {0, {500, 500}},
        {1000, {0}},
    };
    for (const Case& c : cases) {
        // Cleanup empties the queue, so every case starts from the same 500 tiles.
        scene->Cleanup();
        loadColumn(500);
        // The first argument is the atlases per batch and the second the tiles per batch (see
        // SettingsReachTheLoader); only the tile budget varies here.
        loader().SetLoadParam(2, c.budget);
        ASSERT_EQ(loader().GetQueuedTileCount(), 500u);
        for (size_t queued : c.queuedAfterEachTick) {
            tick();
            EXPECT_EQ(loader().GetQueuedTileCount(), queued) << "budget " << c.budget;
        }
    }
}

TEST_F(LoaderTest, AtlasBatchesComeEverySecondTickOrEveryFourthUnderABacklog) {
    // 30 tiles of 30 atlases that are not cached: the first tick's tile batch queues them all.
    setSplits(1);
    // A split of 1 gives every image its own atlas, so the 30 rows need 30 atlases, none of them
    // cached.
    loadColumn(30);
    std::vector<size_t> queued;
    for (int t = 1; t <= 19; ++t) {
        tick();
        queued.push_back(loader().GetQueuedAtlasCount());
    }
    // Batches of two leave the queue on ticks 3, 7, 11 and 15 while many atlases wait. Once 22
    // remain, they come on ticks 17 and 19.
    const std::vector<size_t> expected = {30, 30, 28, 28, 28, 28, 26, 26, 26, 26,
                                          24, 24, 24, 24, 22, 22, 20, 20, 18};
    EXPECT_EQ(queued, expected);
}

TEST_F(LoaderTest, NoAtlasStartsWithABudgetOfZero) {
    setSplits(1);
    loadColumn(3);
    // The tile budget of 180 takes all three tiles on the first tick and queues their atlases, but
    // an atlas budget of 0 starts none of them, even after nine ticks.
    loader().SetLoadParam(0, 180);
    tick(9);
    EXPECT_EQ(loader().GetQueuedAtlasCount(), 3u);
}

TEST_F(LoaderTest, ACachedFrameFillsTheTileInItsBatchWithoutQueueingTheAtlas) {
    // A split of 1000 puts images 0 and 1 into atlas 0 of library 1, and both frames are already
    // cached.
    setSplits(1000);
    cacheFrames(0, 2);
    loadColumn(2);
    tick();
    for (int y = 0; y < 2; ++y) {
        Tile* tile = tileAt(1, 0, y);
        ASSERT_NE(tile->sprite, nullptr);
        EXPECT_TRUE(tile->sprite->isFixArtifact());
        EXPECT_EQ(tile->sprite->getAnchorPoint(), Vec2::ANCHOR_TOP_LEFT);
        EXPECT_EQ(tile->sprite->getParent(), smallTilesNode);
        // The atlas is named after the small-tile folder, library 1 and atlas index 0.
        EXPECT_EQ(tile->atlasName, "scene/smtiles/smtiles1_0");
    }
    EXPECT_EQ(loader().GetQueuedAtlasCount(), 0u);
    const AtlasRecord* atlas = loader().FindAtlas("scene/smtiles/smtiles1_0");
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->state, AtlasRecord::kInUse);
    // Both tiles count as users of the atlas even though it was never queued for download.
    EXPECT_EQ(atlas->refCount, 2u);
}

TEST_F(LoaderTest, ALibraryWithoutASplitIsAParamError) {
    // No split, a split of 0, and one that a 16-bit conversion made 0: never a division.
    for (int split : {-1, 0}) {
        // UnloadAll and the cleared log keep each case's warning and atlases its own.
        scene->UnloadAll();
        harness.log().clear();
        if (split >= 0)
            loader().SetAtlasSplit(1, 1, split);
        loadColumn(1, 6);
        tick();
        EXPECT_TRUE(harness.log().contains("warning, loadTile:1, 1, 6, param error"));
        EXPECT_TRUE(loader().GetAtlases().empty());
        Tile* tile = tileAt(1, 0, 0);
        ASSERT_NE(tile, nullptr);
        // A tile with a param error is taken off the queue without a sprite and without an atlas
        // record.
        EXPECT_FALSE(tile->queued);
        EXPECT_EQ(tile->sprite, nullptr);
    }
}

TEST_F(LoaderTest, ATileUnloadedBeforeItsBatchGoesBackOnlyWhenTheBatchComes) {
    setSplits(1000);
    loadColumn(1);
    Tile* tile = tileAt(1, 0, 0);
    const size_t pooled = scene->GetTilePoolSize();
    // The tile is still in the loader's queue, so it stays marked queued and does not return to
    // the pool yet.
    scene->UnloadOneTile(1, 0, 0);
    EXPECT_TRUE(tile->queued);
    EXPECT_EQ(scene->GetTilePoolSize(), pooled);
    tick();
    EXPECT_FALSE(tile->queued);
    // Only the tick that reaches the queued tile puts it back in the pool, and it creates no atlas
    // for it.
    EXPECT_EQ(scene->GetTilePoolSize(), pooled + 1);
    EXPECT_TRUE(loader().GetAtlases().empty());
}

TEST_F(LoaderTest, TilesOfAMapLeftMeanwhileAreDroppedUnloaded) {
    setSplits(1000);
    cacheFrames(0, 1);
    loadColumn(1);
    Tile* tile = tileAt(1, 0, 0);
    // Another map of the same name's cells would be a different map: the name decides.
    scene->LoadMap("other", "", "");
    // The queued tile belongs to "column" while the current map is now "other", so the tick drops
    // it without a sprite, although its frame is cached.
    tick();
    EXPECT_EQ(tile->sprite, nullptr);
    EXPECT_FALSE(tile->queued);
}

TEST_F(LoaderTest, WithoutTheStaleQueryNoTileIsLoaded) {
    setSplits(1000);
    cacheFrames(0, 1);
    loadColumn(1);
    // Without the query that tells whether a queued tile is stale, the tick fills no tile and
    // records no atlas, even with the frame in the cache.
    loader().SetTileIgnoredFunc(nullptr);
    tick();
    EXPECT_EQ(tileAt(1, 0, 0)->sprite, nullptr);
    EXPECT_TRUE(loader().GetAtlases().empty());
}

TEST_F(LoaderTest, SpritesComeBackFromThePoolLastInFirstOut) {
    setSplits(1000);
    cacheFrames(0, 3);
    loadColumn(3);
    tick();
    Sprite* first = tileAt(1, 0, 0)->sprite;
    Sprite* second = tileAt(1, 0, 1)->sprite;
    scene->UnloadOneTile(1, 0, 0);
    // Unloading pushes first and then second onto the sprite pool and takes each off its parent.
    scene->UnloadOneTile(1, 0, 1);
    EXPECT_EQ(loader().GetSpritePoolSize(), 2u);
    EXPECT_EQ(first->getParent(), nullptr);
    scene->LoadOneTile(1, 0, 0);
    tick();
    // The next load pops the sprite pushed last, so it gets second.
    EXPECT_EQ(tileAt(1, 0, 0)->sprite, second);
    EXPECT_TRUE(second->isFixArtifact());
    EXPECT_EQ(second->getAnchorPoint(), Vec2::ANCHOR_TOP_LEFT);
    // A pooled sprite gets the same setup as a new one: fix-artifact, top-left anchor, and visible
    // again.
    EXPECT_TRUE(second->isVisible());
}

TEST_F(LoaderTest, TilesTakeTheFramesTheCacheHoldsWhenTheyAreLoaded) {
    // Each case loads a tile of image 0, changes the cache, then loads another tile of the
    // same image: it must get what the cache holds now, not what it held for the first tile.
    const std::string frame = TileAtlasWriter::frameName(1, 1, 0);
    // Writes a sheet holding only image 0 of library 1 on layer 1, and keeps its path for loading
    // and removing it.
    const std::string sheet = TileAtlasWriter(1, 1, 0).add(0).write(assets());
    struct Case {
        const char* change;
        // Puts the frame into the cache (or not) before the first tile.
        std::function<void()> before;
        std::function<void()> after;
    };
    // cached adds the single frame, while fromSheet loads it from the sheet.
    auto cached = [&] { cacheFrame(1, 1, 0); };
    auto fromSheet = [&] {
        ASSERT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet));
    };
    auto nothing = [] {};
    const Case cases[] = {
        {"frame removed by name", cached,
         [&] { SpriteFrameCache::getInstance()->removeSpriteFrameByName(frame); }},
        {"sheet removed", fromSheet,
         [&] { SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(sheet); }},
        {"every frame removed", cached,
         [&] { SpriteFrameCache::getInstance()->removeSpriteFrames(); }},
        {"cache destroyed", cached, [] { SpriteFrameCache::destroyInstance(); }},
        {"cache destroyed, frame cached anew", cached,
         [&] {
             SpriteFrameCache::destroyInstance();
             cacheFrame(1, 1, 0);
         }},
        {"frame added after a miss", nothing, cached},
        {"frame replaced under its name", cached, cached},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        scene->Cleanup();
        // Every case starts with an empty scene and an empty cache, so before alone decides
        // whether the first tile finds a frame.
        SpriteFrameCache::getInstance()->removeSpriteFrames();
        setSplits(1000);
        TileMapWriter map(1, 2, 2);
        map.cell(0, 0).MidImg = map.cell(0, 1).MidImg = 1;
        loadMap("column", map);
        c.before();
        SpriteFrame* first = SpriteFrameCache::getInstance()->getSpriteFrameByName(frame, true);
        scene->LoadOneTile(1, 0, 0);
        tick();
        const Sprite* firstSprite = tileAt(1, 0, 0)->sprite;
        // With no frame cached the tile gets no sprite, so a null sprite is compared against a
        // null frame.
        EXPECT_EQ(firstSprite != nullptr ? firstSprite->getSpriteFrame() : nullptr, first);

        c.after();
        SpriteFrame* now = SpriteFrameCache::getInstance()->getSpriteFrameByName(frame, true);
        scene->LoadOneTile(1, 0, 1);
        tick();
        const Sprite* second = tileAt(1, 0, 1)->sprite;
        EXPECT_EQ(second != nullptr ? second->getSpriteFrame() : nullptr, now);
        // The loader's own lookup gives the frame the cache holds after the change, not one it
        // kept from the first tile.
        EXPECT_EQ(loader().getSpriteFrame(1, 1, 0), now);
    }
}

TEST_F(LoaderTest, APooledTileTakesTheNameOfTheMapItIsMadeFor) {
    setSplits(1000);
    cacheFrames(0, 1);
    // The third load returns to "column", so a tile pooled while "other" was current is reused for
    // it.
    for (const char* name : {"column", "other", "column"}) {
        TileMapWriter map(1, 1, 2);
        map.cell(0, 0).MidImg = 1;
        loadMap(name, map);
        scene->LoadOneTile(1, 0, 0);
        tick();
        Tile* tile = tileAt(1, 0, 0);
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->mapName, name);
        EXPECT_NE(tile->sprite, nullptr) << name;
    }
    // One tile was ever made, and it was reused for all three maps.
    EXPECT_EQ(scene->GetTilesMax(), 1u);
}

TEST_F(LoaderTest, ResetLetsGoOfEverythingButTheDownloads) {
    setSplits(1);
    loadColumn(4);
    // Atlas budget 0 and tile budget 2: the tick takes two tiles, queues their uncached atlases
    // and never starts them.
    loader().SetLoadParam(0, 2);
    tick(); // two tiles wait for their atlases, two stay queued
    ASSERT_EQ(loader().GetQueuedTileCount(), 2u);
    // Downloads already requested are expected to outlast reset.
    const size_t downloads = loader().GetDownloadQueue().size();
    // UnloadAll runs before reset, so all four tiles return to the pool, both the two that waited
    // on atlases and the two still queued.
    scene->UnloadAll();
    loader().reset();
    EXPECT_EQ(loader().GetQueuedTileCount(), 0u);
    EXPECT_EQ(loader().GetQueuedAtlasCount(), 0u);
    EXPECT_TRUE(loader().GetAtlases().empty());
    EXPECT_EQ(loader().GetAtlasesPerBatch(), tileSceneLoader::kDefaultAtlasesPerBatch);
    EXPECT_EQ(loader().GetTilesPerBatch(), tileSceneLoader::kDefaultTilesPerBatch);
    // reset also drops the atlas splits, so no atlas index can be worked out.
    EXPECT_EQ(loader().getAtlasIndex(1, 1, 5), -1);
    EXPECT_EQ(loader().GetDownloadQueue().size(), downloads);
    EXPECT_EQ(scene->GetTilePoolSize(), 4u);
}

} // namespace
