/*
 * Checks how the tile scene's loader fetches map files, mini-map pictures and atlas files over
 * HTTP when they are missing or unreadable. The fixture points the downloader at a loopback server
 * and records each map-data load as "name WxH", so a test can see which map finally loaded and at
 * what pixel size. Requests are queued by LoadMap or the loader's Load calls and start only when
 * tick() runs. frameUntil and tickUntil then step frames until the transfer ends. The tests cover
 * retries and their order, the wait between starts, de-duplication, expiry of maps no longer
 * current, and which folders bad files may be deleted from.
 */
#include "Images.h"
#include "LoopbackHttpServer.h"
#include "TileSceneTest.h"
#include "httpDownloader.h"
#include "mapData2DTile.h"

#include <chrono>
#include <string>
#include <vector>

using namespace cocos2d;
using testsupport::LoopbackHttpServer;
using testsupport::TileMapWriter;

namespace {

class DownloadTest : public TileSceneTest {
protected:
    DownloadTest() {
        httpDownloader::Inst()->SetDownloadURL(server.root());
        // Each load appends one string such as "a 144x64", so the order and count of loads can be
        // compared as a vector.
        scene->SetLoadMapDataCallback([this](const std::string& name, int width, int height) {
            loaded.push_back(name + " " + std::to_string(width) + "x" + std::to_string(height));
        });
    }

    static std::string mapBytes(uint16_t cols, uint16_t rows) {
        return TileMapWriter(cols, rows, 0).bytes();
    }

    // Ticks with frames between until done holds.
    template <class Done> bool tickUntil(Done done) {
        // One loader tick per frame step, so queued records keep starting while earlier transfers
        // finish in the background.
        return frameUntil([&] {
            tick();
            return done();
        });
    }

    // Counts only records still waiting: a record that has started leaves the queue and shows up
    // in IsDownloadInFlight instead.
    size_t queued() { return loader().GetDownloadQueue().size(); }

    static std::string miniMapPicture() {
        // A small valid PNG, used wherever a mini-map picture must actually decode; success shows
        // as a child under miniMapNode.
        return testsupport::encodePng(testsupport::solidPixels(8, 8, 0xff336699u));
    }

    LoopbackHttpServer server;
    std::vector<std::string> loaded;
};

TEST_F(DownloadTest, AMapFileThatIsThereLoadsBeforeLoadMapReturns) {
    writeMap("maps/a.map", TileMapWriter(100, 80, 0));
    scene->LoadMap("a", "maps/a.map", "");
    // 100 x 80 cells become 4800 x 2560 pixels, i.e. 48 pixels per column and 32 per row; the same
    // scale gives 144x64 for 3 x 2 and 96x64 for 2 x 2.
    EXPECT_EQ(loaded, (std::vector<std::string>{"a 4800x2560"}));
    EXPECT_EQ(queued(), 0u);
}

TEST_F(DownloadTest, AMissingMapFileIsDownloadedOnTheNextTickAndThenLoaded) {
    server.serve("/maps/a.map", mapBytes(3, 2));
    scene->LoadMap("a", "maps/a.map", "");
    ASSERT_EQ(queued(), 1u);
    // Nothing is fetched inside LoadMap itself; the record waits until the next tick.
    EXPECT_EQ(loader().GetDownloadQueue().front()->kind, tileSceneLoader::DownloadDesc::kMapData);
    EXPECT_TRUE(loaded.empty());
    tick();
    EXPECT_EQ(queued(), 0u);
    EXPECT_TRUE(loader().IsDownloadInFlight());
    ASSERT_TRUE(frameUntil([&] { return !loaded.empty(); }));
    EXPECT_EQ(loaded, (std::vector<std::string>{"a 144x64"}));
    EXPECT_FALSE(loader().IsDownloadInFlight());
}

TEST_F(DownloadTest, AFileTooShortForAMapIsRemovedDownloadedAgainAndLoaded) {
    // Forty bytes cannot hold a map, so this cached copy counts as broken.
    harness.root().write("cache/maps/a.map", std::string(40, 'x'));
    server.serve("/maps/a.map", mapBytes(2, 2));
    scene->LoadMap("a", "maps/a.map", "");
    EXPECT_EQ(queued(), 1u);
    // The broken copy is already gone when LoadMap returns, before any tick.
    EXPECT_FALSE(harness.root().exists("cache/maps/a.map"));
    ASSERT_TRUE(tickUntil([&] { return !loaded.empty(); }));
    EXPECT_EQ(loaded, (std::vector<std::string>{"a 96x64"}));
}

TEST_F(DownloadTest, BadFilesAreRemovedOnlyInsideTheWritableFolder) {
    struct Case {
        const char* file;
        bool mapData;
        bool removed;
    };
    // Copies under assets/ are shipped and must survive; copies under cache/ are in the writable
    // folder and may be deleted.
    const Case cases[] = {
        {"assets/maps/game.map", true, false},
        {"cache/maps/fetched.map", true, true},
        {"assets/maps/game.png", false, false},
        {"cache/maps/fetched.png", false, true},
    };
    for (const Case& c : cases) {
        harness.root().write(c.file, std::string(40, 'x'));
        // Drops the top folder, e.g. "cache/maps/fetched.map" becomes "maps/fetched.map", the path
        // the loader resolves against both folders.
        const std::string relative = std::string(c.file).substr(std::string(c.file).find('/') + 1);
        if (c.mapData)
            scene->LoadMap(c.file, relative, "");
        else
            scene->LoadMap(c.file, "", relative);
        EXPECT_EQ(!harness.root().exists(c.file), c.removed) << c.file;
    }
}

TEST_F(DownloadTest, AFailingDownloadIsTriedFourTimesWithTheOthersInBetween) {
    server.serve("/maps/b.map", mapBytes(1, 1));
    server.serve("/maps/c.map", mapBytes(1, 1));
    // a.map is never served, so every try fails, while b.map and c.map succeed.
    scene->LoadMap("m", "maps/a.map", "");
    loader().LoadMapData("maps/b.map", "m");
    loader().LoadMapData("maps/c.map", "m");
    ASSERT_TRUE(tickUntil([&] {
        // Six requests are the first try of each file plus three more tries of a.map.
        return server.requests().size() >= 6 && queued() == 0 && !loader().IsDownloadInFlight();
    }));
    // Extra time and ticks after the queue empties show that no fifth try of a.map follows.
    testsupport::stepFramesFor(harness, std::chrono::milliseconds(200));
    tick(5);
    const std::vector<std::string> expected = {"/maps/a.map", "/maps/b.map", "/maps/c.map",
                                               "/maps/a.map", "/maps/a.map", "/maps/a.map"};
    EXPECT_EQ(server.requests(), expected);
    EXPECT_EQ(loaded.size(), 2u);
}

TEST_F(DownloadTest, WhileOneIsInFlightTheNextStartsOnlyAfterMoreThanTwoSeconds) {
    // The thirty-second delay keeps this transfer in flight for the whole test.
    server.serveAfter("/maps/slow.map", mapBytes(1, 1), std::chrono::seconds(30));
    scene->LoadMap("m", "maps/slow.map", "");
    loader().LoadMapData("maps/next.map", "m");
    loader().LoadMapData("maps/last.map", "m");
    const int64_t start = harness.clock();
    tick();
    ASSERT_TRUE(loader().IsDownloadInFlight());
    ASSERT_EQ(queued(), 2u);
    // At 0, 1 and 2 seconds after the start, nothing else may start while slow.map is still in
    // flight.
    for (int seconds : {0, 1, 2}) {
        harness.setClock(start + seconds);
        tick();
        EXPECT_EQ(queued(), 2u) << seconds;
    }
    harness.setClock(start + 3);
    // At 3 seconds, more than two have passed, so one more record starts and the queue drops to 1.
    tick();
    EXPECT_EQ(queued(), 1u);
    // A clock set back counts as time passed, not as a wait of 136 years.
    harness.setClock(start - 100);
    tick();
    EXPECT_EQ(queued(), 0u);
}

TEST_F(DownloadTest, ARecordWithAnEmptyPathIsDiscardedWithoutATransfer) {
    scene->LoadMap("m", "", "");
    // A second empty path is queued beside the one from LoadMap, giving exactly one waiting
    // record.
    loader().LoadMapData("", "m");
    ASSERT_EQ(queued(), 1u);
    // The tick drops the record without a request and without leaving a transfer in flight.
    tick();
    EXPECT_EQ(queued(), 0u);
    EXPECT_FALSE(loader().IsDownloadInFlight());
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(DownloadTest, ARefusedDownloadFailsAtOnceAndTheQueueMovesOn) {
    server.serve("/maps/b.map", mapBytes(1, 1));
    // The path climbs out of the download root with "..", which the downloader refuses.
    scene->LoadMap("m", "../outside.map", "");
    loader().LoadMapData("maps/b.map", "m");
    tick();
    // Refused by the downloader: failed at once, back at the end of the queue.
    EXPECT_FALSE(loader().IsDownloadInFlight());
    ASSERT_EQ(queued(), 2u);
    // The refused record has used one of its tries.
    EXPECT_EQ(loader().GetDownloadQueue().back()->retries, 1);
    ASSERT_TRUE(tickUntil([&] { return !loaded.empty(); }));
    // Extra ticks let the refused record use up its remaining tries; none of them ever reaches the
    // server.
    tick(8);
    EXPECT_EQ(queued(), 0u);
    EXPECT_EQ(server.requests(), (std::vector<std::string>{"/maps/b.map"}));
}

TEST_F(DownloadTest, AFileAlreadyWantedIsNotQueuedTwice) {
    server.serveAfter("/maps/a.map", mapBytes(1, 1), std::chrono::seconds(30));
    scene->LoadMap("m", "maps/a.map", "");
    // Same kind and same path as the record from LoadMap, so nothing new is queued.
    loader().LoadMapData("maps/a.map", "m");
    EXPECT_EQ(queued(), 1u);
    // The same path of another kind is another file.
    loader().LoadMiniTex("maps/a.map", "m");
    EXPECT_EQ(queued(), 2u);
    // After this tick one of the two records is in flight and the other still waits.
    tick();
    ASSERT_TRUE(loader().IsDownloadInFlight());
    loader().LoadMapData("maps/a.map", "m");
    // A record already in flight still counts as wanted, so asking again adds nothing.
    EXPECT_EQ(queued(), 1u);
}

TEST_F(DownloadTest, AFileThatSeveralMapsWantIsFetchedOnceAndServesTheOneStillCurrent) {
    struct Case {
        const char* label;
        bool miniMap;
        // Whether the file's download has started when the later maps ask for it.
        bool inFlight;
        std::vector<std::string> maps;
        // The map that is current when the file arrives; empty: one without files.
        std::string current;
        bool served;
    };
    const Case cases[] = {
        {"same-name", false, false, {"A", "A"}, "A", true},
        {"other-name-queued", false, false, {"A", "B"}, "B", true},
        {"other-name-in-flight", false, true, {"A", "B"}, "B", true},
        {"all-expired", false, true, {"A", "B"}, "", false},
        {"mini-other-name-queued", true, false, {"C", "D"}, "D", true},
        {"mini-other-name-in-flight", true, true, {"C", "D"}, "D", true},
        {"mini-all-expired", true, false, {"C", "D"}, "", false},
    };
    TileMapWriter map(3, 2, 0);
    const std::string picture = miniMapPicture();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets its own file name, so the server's request count separates the cases.
        const std::string file = std::string("shared/") + c.label + (c.miniMap ? ".png" : ".map");
        server.serveAfter("/" + file, c.miniMap ? picture : map.bytes(),
                          std::chrono::milliseconds(200));
        const size_t requestsBefore = server.requests().size();
        loaded.clear();
        // Starts each case from a map that names no files, so earlier cases leave no current map
        // that could match.
        scene->LoadMap("none", "", "");
        for (size_t i = 0; i < c.maps.size(); ++i) {
            // In the in-flight cases the first map's transfer is started before the second map
            // asks for the same file.
            if (i == 1 && c.inFlight) {
                tick();
                ASSERT_TRUE(loader().IsDownloadInFlight());
            }
            scene->LoadMap(c.maps[i], c.miniMap ? "" : file, c.miniMap ? file : "");
        }
        if (c.current.empty())
            scene->LoadMap("elsewhere", "", "");
        ASSERT_TRUE(tickUntil([&] {
            return server.requests().size() > requestsBefore && queued() == 0 &&
                   !loader().IsDownloadInFlight();
        }));
        if (c.miniMap) {
            EXPECT_EQ(miniMapNode->getChildrenCount(), c.served ? 1u : 0u);
        } else {
            EXPECT_EQ(loaded, c.served ? std::vector<std::string>{c.current + " 144x64"}
                                       : std::vector<std::string>{});
        }
        // Whatever the case, the shared file is requested exactly once.
        EXPECT_EQ(server.requests().size(), requestsBefore + 1);
    }
}

TEST_F(DownloadTest, ABrokenShippedFileIsFetchedOnceIntoTheWritableFolderAndNeverDeleted) {
    struct Case {
        const char* label;
        bool miniMap;
        // Whether the file server's copy is good.
        bool goodOnServer;
    };
    const Case cases[] = {
        {"map", false, true},
        {"mini", true, true},
        {"map-broken-on-server", false, false},
        {"mini-broken-on-server", true, false},
    };
    TileMapWriter map(2, 2, 0);
    const std::string broken(40, 'x');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string file = std::string("maps/") + c.label + (c.miniMap ? ".png" : ".map");
        // The shipped copy under assets/ is broken, which makes the loader fetch a fresh one.
        harness.root().write("assets/" + file, broken);
        const std::string good = c.miniMap ? miniMapPicture() : map.bytes();
        server.serve("/" + file, c.goodOnServer ? good : broken);
        const size_t requestsBefore = server.requests().size();
        loaded.clear();
        scene->LoadMap(c.label, c.miniMap ? "" : file, c.miniMap ? file : "");
        ASSERT_TRUE(tickUntil([&] {
            return server.requests().size() > requestsBefore && queued() == 0 &&
                   !loader().IsDownloadInFlight();
        }));
        // Extra ticks show that a fetched copy which still fails does not trigger another request.
        tick(8);
        EXPECT_EQ(server.requests().size(), requestsBefore + 1);
        // The shipped file is never rewritten or deleted, even when the fetched copy fails as
        // well.
        EXPECT_EQ(harness.root().read("assets/" + file), broken);
        // A fresh copy that does not load either is removed and left.
        EXPECT_EQ(harness.root().exists("cache/" + file), c.goodOnServer);
        if (c.miniMap)
            EXPECT_EQ(miniMapNode->getChildrenCount(), c.goodOnServer ? 1u : 0u);
        else
            EXPECT_EQ(loaded, c.goodOnServer
                                  ? std::vector<std::string>{std::string(c.label) + " 96x64"}
                                  : std::vector<std::string>{});
    }
}

TEST_F(DownloadTest, AnAtlasDownloadQueuedBeforeCleanupStillRunsAndLoadsNothing) {
    setSplits(1000);
    const testsupport::TileAtlasWriter atlas = testsupport::TileAtlasWriter(1, 1, 0).add(0);
    server.serve("/scene/smtiles/smtiles1_0.plist", atlas.plist());
    server.serve("/scene/smtiles/smtiles1_0.png", atlas.png());
    TileMapWriter map(1, 1, 2);
    map.cell(0, 0).MidImg = 1;
    loadMap("m", map);
    scene->LoadOneTile(1, 0, 0);
    // Cell (0, 0) has MidImg 1, so loading that tile needs atlas smtiles1_0; its plist and png are
    // queued together.
    tick(3); // the atlas batch queues both files; the sheet starts
    ASSERT_EQ(queued(), 1u);
    // Cleanup runs while one atlas file still waits in the queue.
    scene->Cleanup();
    ASSERT_TRUE(tickUntil([&] {
        return server.requests().size() == 2 && queued() == 0 && !loader().IsDownloadInFlight();
    }));
    // Both transfers still complete and their files are stored under cache/, but no atlas is kept
    // after Cleanup.
    EXPECT_TRUE(loader().GetAtlases().empty());
    EXPECT_TRUE(harness.root().exists("cache/scene/smtiles/smtiles1_0.plist"));
    EXPECT_TRUE(harness.root().exists("cache/scene/smtiles/smtiles1_0.png"));
}

} // namespace
