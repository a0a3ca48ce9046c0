/*
 * Tests how the tile loader groups small-tile images into atlases and keeps their records: which
 * atlas an image belongs to, filling waiting tiles when an atlas loads, fetching missing or broken
 * sheet files from a loopback server, expiring idle atlases, and keeping each record's count equal
 * to the tiles it lists. AtlasTest builds maps of layer 1, library 1 whose column i shows a chosen
 * image, then ticks the loader and steps frames until a condition holds. Atlas files come from
 * TileAtlasWriter in the assets folder, and records are read through FindAtlas.
 */
#include "CCSpriteFrameCache.h"
#include "LoopbackHttpServer.h"
#include "TileSceneTest.h"
#include "httpDownloader.h"

#include <algorithm>
#include <random>
#include <vector>

using namespace cocos2d;
using testsupport::TileAtlasWriter;
using testsupport::TileMapWriter;

namespace {

// The first two atlases of layer 1, library 1, as TileAtlasWriter::atlasName names them.
constexpr char kAtlas0[] = "scene/smtiles/smtiles1_0";
constexpr char kAtlas1[] = "scene/smtiles/smtiles1_1";

class AtlasTest : public TileSceneTest {
protected:
    // One row of small tiles of library 1, showing images[i] in column i.
    void loadRow(const std::vector<int>& images) {
        // A version 2 map one row high; MidImg holds the image plus one, so image 0 is written as
        // 1.
        TileMapWriter map(static_cast<uint16_t>(images.size()), 1, 2);
        for (size_t x = 0; x < images.size(); ++x)
            map.cell(static_cast<uint16_t>(x), 0).MidImg = static_cast<uint16_t>(images[x] + 1);
        loadMap("row", map);
        for (size_t x = 0; x < images.size(); ++x)
            scene->LoadOneTile(1, static_cast<int>(x), 0);
    }

    // Ticks, with frames between, until the tile of column x has a sprite.
    bool waitForSprite(int x) {
        return frameUntil([&] {
            tick();
            return tileAt(1, x, 0)->sprite != nullptr;
        });
    }

    const AtlasRecord* atlas(const char* name) { return loader().FindAtlas(name); }
};

// With a split of 1000 for layer 0, library 3, the index is the image divided by 1000: 2500 gives
// 2, 999 gives 0 and 65535 gives 65. A library with no split, a split of 0, and layers 1 and 3
// give -1.
TEST_F(AtlasTest, AnImageBelongsToTheAtlasOfItsLibrarysSplit) {
    loader().SetAtlasSplit(0, 3, 1000);
    loader().SetAtlasSplit(0, 5, 0);
    struct Case {
        int layer;
        uint8_t library;
        uint16_t image;
        int32_t index;
        const char* name; // "" when the target stays as it was
    };
    const Case cases[] = {
        {0, 3, 2500, 2, "scene/tiles/tiles3_2"},
        {0, 3, 999, 0, "scene/tiles/tiles3_0"},
        {0, 3, 65535, 65, "scene/tiles/tiles3_65"},
        {0, 4, 1, -1, ""},
        {0, 5, 1, -1, ""}, // a split of 0 is no split
        {1, 3, 1, -1, ""},
        {3, 3, 1, -1, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(loader().getAtlasIndex(c.layer, c.library, c.image), c.index) << c.image;
        // name starts empty, so "" in the table means getAtlasName left it alone.
        std::string name;
        loader().getAtlasName(c.layer, c.library, c.image, name);
        EXPECT_EQ(name, c.name);
    }
}

// Atlas 0 holds images 0, 1 and 3. Column 1 turns ignored after one tick has queued the tiles, and
// image 2 has no frame, so only columns 0 and 3 reach the fill callback, in column order.
TEST_F(AtlasTest, AnArrivingAtlasFillsItsWaitingTilesInIdOrder) {
    setSplits(1000);
    TileAtlasWriter(1, 1, 0).add(0).add(1).add(3).write(assets());
    std::vector<int> filled;
    loader().SetTileFilledFunc([&](Tile* tile) {
        filled.push_back(tile->x);
        scene->OnTileFilled(tile);
    });
    loadRow({0, 1, 2, 3});
    tick();
    // Column 1 turns stale before its atlas arrives; image 2 is not in the sheet.
    loader().SetTileIgnoredFunc(
        [&](const Tile* tile) { return tile->x == 1 || scene->IsTileIgnored(tile); });
    ASSERT_TRUE(waitForSprite(3));
    EXPECT_EQ(filled, (std::vector<int>{0, 3}));
    // The failure of image 2 is logged with its layer, library and image.
    EXPECT_TRUE(harness.log().contains("fillTile:1 1 2, error!"));
    EXPECT_EQ(atlas(kAtlas0)->state, AtlasRecord::kInUse);
    // All four tiles stay counted, the ignored and the failed one included, and keep their pointer
    // to the record without a sprite.
    EXPECT_EQ(atlas(kAtlas0)->refCount, 4u);
    for (int x : {1, 2}) {
        EXPECT_EQ(tileAt(1, x, 0)->sprite, nullptr);
        EXPECT_EQ(tileAt(1, x, 0)->atlas, atlas(kAtlas0));
    }
}

TEST_F(AtlasTest, AMissingSheetIsDownloadedOnceAndTheLoadStartsWhenItArrives) {
    setSplits(1000);
    // Built once, so the served sheet and the local texture describe the same layout.
    const TileAtlasWriter sheet = TileAtlasWriter(1, 1, 0).add(0);
    // The texture is there; the sheet is on the file server only.
    harness.root().write("assets/" + std::string(kAtlas0) + ".png", sheet.png());
    testsupport::LoopbackHttpServer server;
    server.serve("/" + std::string(kAtlas0) + ".plist", sheet.plist());
    httpDownloader::Inst()->SetDownloadURL(server.root());
    loadRow({0});
    tick(3); // tile batch, then the atlas batch that finds the sheet missing and fetches it
    EXPECT_TRUE(loader().IsDownloadInFlight());
    ASSERT_TRUE(waitForSprite(0));
    // Exactly one request: the sheet, not the texture that is already present.
    EXPECT_EQ(server.requests(), (std::vector<std::string>{"/" + std::string(kAtlas0) + ".plist"}));
    // The fetched sheet is kept under cache/, not assets/.
    EXPECT_TRUE(harness.root().exists("cache/" + std::string(kAtlas0) + ".plist"));
}

TEST_F(AtlasTest, AnAtlasThatFailsToLoadIsMarkedFailedAndItsBadFilesGo) {
    setSplits(1000);
    // Both cached files are unreadable; once the record is failed, both must be gone.
    harness.root().write("cache/" + std::string(kAtlas0) + ".plist", "not a property list");
    harness.root().write("cache/" + std::string(kAtlas0) + ".png", "not an image");
    loadRow({0});
    ASSERT_TRUE(frameUntil([&] {
        tick();
        return atlas(kAtlas0)->state == AtlasRecord::kFailed;
    }));
    EXPECT_FALSE(harness.root().exists("cache/" + std::string(kAtlas0) + ".plist"));
    EXPECT_FALSE(harness.root().exists("cache/" + std::string(kAtlas0) + ".png"));
}

TEST_F(AtlasTest, ABrokenShippedAtlasFileIsFetchedOnceIntoTheWritableFolderAndNeverDeleted) {
    struct Case {
        // The shipped file that is broken; the other one is good.
        const char* brokenExtension;
        bool goodOnServer;
    };
    // Column i shows image i * 1000, of atlas i.
    const Case cases[] = {{".png", true}, {".plist", true}, {".png", false}};
    // Atlases 0 and 1 get a good copy from the server and load; atlas 2 gets another broken copy
    // and fails. Each broken file is fetched once, even when a later tile reloads atlas 2, and the
    // shipped copies in assets/ are never rewritten.
    setSplits(1000);
    testsupport::LoopbackHttpServer server;
    httpDownloader::Inst()->SetDownloadURL(server.root());
    std::vector<int> images;
    std::vector<std::string> wanted;
    for (int i = 0; i < 3; ++i) {
        const Case& c = cases[i];
        const TileAtlasWriter sheet = TileAtlasWriter(1, 1, i).add(i * 1000);
        // A good pair goes into assets/ first; the next lines overwrite one of its files.
        sheet.write(assets());
        const std::string file = "scene/smtiles/smtiles1_" + std::to_string(i) + c.brokenExtension;
        harness.root().write("assets/" + file, "broken");
        const std::string good =
            std::string(c.brokenExtension) == ".png" ? sheet.png() : sheet.plist();
        server.serve("/" + file, c.goodOnServer ? good : "broken too");
        images.push_back(i * 1000);
        wanted.push_back("/" + file);
    }
    loadRow(images);
    ASSERT_TRUE(waitForSprite(0));
    ASSERT_TRUE(waitForSprite(1));
    // Waits until all three fetches are done, the queue is empty and atlas 2 has failed.
    ASSERT_TRUE(frameUntil([&] {
        tick();
        return server.requests().size() == 3 && loader().GetDownloadQueue().empty() &&
               !loader().IsDownloadInFlight() &&
               atlas("scene/smtiles/smtiles1_2")->state == AtlasRecord::kFailed;
    }));
    // A tile that comes later tries the shipped files again, but nothing more is fetched.
    scene->UnloadOneTile(1, 2, 0);
    scene->LoadOneTile(1, 2, 0);
    // Twenty ticks and frames give the reloaded tile every chance to trigger another fetch.
    for (int i = 0; i < 20; ++i) {
        tick();
        harness.stepFrame();
    }
    EXPECT_EQ(tileAt(1, 2, 0)->sprite, nullptr);
    std::vector<std::string> requests = server.requests();
    std::sort(requests.begin(), requests.end());
    // Sorted because the fetches may finish in any order; wanted is already in sorted order, one
    // request per file.
    EXPECT_EQ(requests, wanted);
    for (int i = 0; i < 3; ++i) {
        const std::string file =
            "scene/smtiles/smtiles1_" + std::to_string(i) + cases[i].brokenExtension;
        EXPECT_EQ(harness.root().read("assets/" + file), "broken") << file;
        // A fresh copy that does not load either is removed and left.
        EXPECT_EQ(harness.root().exists("cache/" + file), cases[i].goodOnServer) << file;
    }
}

// The clock counts in seconds: releaseTime takes the clock of the last unload. Eighty-nine seconds
// later the record survives a sweep and refills a returning tile at once; 90 seconds after a
// second unload the record and its sprite frames are gone.
TEST_F(AtlasTest, AnIdleAtlasStaysCachedFor89SecondsAndGoesAt90) {
    setSplits(1000);
    TileAtlasWriter(1, 1, 0).add(0).write(assets());
    loadRow({0});
    ASSERT_TRUE(waitForSprite(0));
    const int64_t t = harness.clock();
    scene->UnloadOneTile(1, 0, 0);
    EXPECT_EQ(atlas(kAtlas0)->state, AtlasRecord::kIdle);
    EXPECT_EQ(atlas(kAtlas0)->releaseTime, static_cast<uint32_t>(t));

    harness.setClock(t + 89);
    tick(10); // at least one sweep
    ASSERT_NE(atlas(kAtlas0), nullptr);
    // A tile coming back now is filled from the cached frames at once.
    scene->LoadOneTile(1, 0, 0);
    tick();
    ASSERT_NE(tileAt(1, 0, 0)->sprite, nullptr);
    EXPECT_EQ(atlas(kAtlas0)->state, AtlasRecord::kInUse);
    tick(10);
    ASSERT_NE(atlas(kAtlas0), nullptr);

    scene->UnloadOneTile(1, 0, 0);
    harness.setClock(t + 89 + 90);
    tick(10);
    EXPECT_EQ(atlas(kAtlas0), nullptr);
    EXPECT_EQ(SpriteFrameCache::getInstance()->getSpriteFrameByName(
                  TileAtlasWriter::frameName(1, 1, 0), true),
              nullptr);
}

TEST_F(AtlasTest, OneAtlasIsFreedPerSweepInNameOrder) {
    // A split of 1 puts image 0 in atlas 0 and image 1 in atlas 1. Column 0 shows image 1, so
    // atlas 1 loads first, yet atlas 0 is still freed first.
    setSplits(1);
    TileAtlasWriter(1, 1, 0).add(0).write(assets());
    TileAtlasWriter(1, 1, 1).add(1).write(assets());
    loadRow({1, 0});
    ASSERT_TRUE(waitForSprite(0));
    ASSERT_TRUE(waitForSprite(1));
    scene->UnloadAllTile(1);
    harness.advanceClock(200);
    std::vector<std::pair<int, std::string>> freed;
    // Notes the tick at which each record disappears, for up to 30 ticks.
    for (int t = 1; t <= 30 && freed.size() < 2; ++t) {
        const bool had0 = atlas(kAtlas0) != nullptr;
        const bool had1 = atlas(kAtlas1) != nullptr;
        tick();
        if (had0 && atlas(kAtlas0) == nullptr)
            freed.emplace_back(t, kAtlas0);
        if (had1 && atlas(kAtlas1) == nullptr)
            freed.emplace_back(t, kAtlas1);
    }
    ASSERT_EQ(freed.size(), 2u);
    EXPECT_EQ(freed[0].second, kAtlas0);
    EXPECT_EQ(freed[1].second, kAtlas1);
    // The test expects sweeps ten ticks apart, freeing one atlas each.
    EXPECT_EQ(freed[1].first - freed[0].first, 10);
}

TEST_F(AtlasTest, AnAtlasStillQueuedIsNeverExpired) {
    setSplits(1000);
    // With this parameter the atlas stays queued after a tick, as the next assertion checks; even
    // idle and 1000 seconds past release the record survives 25 ticks.
    loader().SetLoadParam(0, 180);
    loadRow({0});
    tick();
    ASSERT_EQ(loader().GetQueuedAtlasCount(), 1u);
    scene->UnloadOneTile(1, 0, 0);
    EXPECT_EQ(atlas(kAtlas0)->state, AtlasRecord::kIdle);
    harness.advanceClock(1000);
    tick(25);
    ASSERT_NE(atlas(kAtlas0), nullptr);
    // The queue's entry finds its record when its batch comes; reset frees it once.
    loader().SetLoadParam(2, 180);
    tick(2);
    // Two ticks with the second parameter empty the queue, and reset() then leaves no record at
    // all.
    EXPECT_EQ(loader().GetQueuedAtlasCount(), 0u);
    loader().reset();
    EXPECT_TRUE(loader().GetAtlases().empty());
}

TEST_F(AtlasTest, ATileOfAFreedAtlasDoesNotUncountAnotherRecordOfItsName) {
    setSplits(1000);
    // The sheet lacks image 5: its tile stays listed without a sprite, the atlas idle.
    TileAtlasWriter(1, 1, 0).add(0).write(assets());
    loadRow({5, 6});
    scene->UnloadOneTile(1, 1, 0);
    ASSERT_TRUE(frameUntil([&] {
        tick();
        return atlas(kAtlas0) != nullptr && atlas(kAtlas0)->state == AtlasRecord::kIdle;
    }));
    // After expiry the tile of column 0 still exists but is no longer queued; a new record of the
    // same name, counting only column 1, must keep its count of 1 and stay in use when column 0 is
    // unloaded.
    harness.advanceClock(90);
    tick(10);
    ASSERT_EQ(atlas(kAtlas0), nullptr);
    Tile* orphan = tileAt(1, 0, 0);
    ASSERT_NE(orphan, nullptr);
    EXPECT_FALSE(orphan->queued);

    // A new record of the same name, counting the tile of column 1.
    scene->LoadOneTile(1, 1, 0);
    tick();
    ASSERT_NE(atlas(kAtlas0), nullptr);
    EXPECT_EQ(atlas(kAtlas0)->refCount, 1u);
    scene->UnloadOneTile(1, 0, 0);
    EXPECT_EQ(atlas(kAtlas0)->refCount, 1u);
    EXPECT_NE(atlas(kAtlas0)->state, AtlasRecord::kIdle);
}

// A seeded random mix of 400 loads, unloads, clock jumps, frames and ticks over an 8 x 8 map;
// after every step each record's tiles must point back to it, be queued and carry its name, and
// number exactly its refCount.
TEST_F(AtlasTest, CountsMatchTheListedTilesAfterAnySequence) {
    setSplits(4);
    constexpr int kSize = 8;
    TileMapWriter map(kSize, kSize, 2);
    for (int x = 0; x < kSize; ++x) {
        for (int y = 0; y < kSize; ++y)
            map.cell(static_cast<uint16_t>(x), static_cast<uint16_t>(y)).MidImg =
                static_cast<uint16_t>(1 + (x * kSize + y) % 24);
    }
    loadMap("random", map);
    // Atlases 0, 2 and 4 exist, with one frame missing; 1, 3 and 5 do not.
    for (int index : {0, 2, 4})
        TileAtlasWriter(1, 1, index).addRange(index * 4, 3).write(assets());
    // A fixed seed gives the same sequence on every run, so a failing step can be replayed.
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> cell(0, kSize - 1);
    std::uniform_int_distribution<int> op(0, 9);
    std::uniform_int_distribution<int> seconds(0, 40);
    for (int step = 0; step < 400; ++step) {
        // Of the ten values, three load, two unload, one moves the clock, one steps a frame and
        // three tick.
        switch (op(random)) {
        case 0:
        case 1:
        case 2:
            scene->LoadOneTile(1, cell(random), cell(random));
            break;
        case 3:
        case 4:
            scene->UnloadOneTile(1, cell(random), cell(random));
            break;
        case 5:
            harness.advanceClock(seconds(random));
            break;
        case 6:
            harness.stepFrame();
            break;
        default:
            tick();
            break;
        }
        for (const auto& [name, record] : loader().GetAtlases()) {
            std::vector<Tile*> listed;
            record->tilesById(listed);
            for (const Tile* tile : listed) {
                ASSERT_EQ(tile->atlas, record.get());
                ASSERT_TRUE(tile->queued);
                ASSERT_EQ(tile->atlasName, name);
            }
            ASSERT_EQ(record->refCount, listed.size()) << name << " at step " << step;
        }
    }
    // Cleared so that only TestInfo's report is searched.
    harness.log().clear();
    scene->TestInfo();
    // The report must name no unpaired tile and find the tile count plus cache size equal to the
    // maximum.
    EXPECT_FALSE(harness.log().contains("can't paired"));
    EXPECT_TRUE(harness.log().contains("tiles count + cache size == tilesMax? :1"));
}

} // namespace
