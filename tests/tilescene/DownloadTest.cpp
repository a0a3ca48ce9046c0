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
        scene->SetLoadMapDataCallback([this](const std::string& name, int width, int height) {
            loaded.push_back(name + " " + std::to_string(width) + "x" + std::to_string(height));
        });
    }

    static std::string mapBytes(uint16_t cols, uint16_t rows) {
        return TileMapWriter(cols, rows, 0).bytes();
    }

    // Ticks with frames between until done holds.
    template <class Done> bool tickUntil(Done done) {
        return frameUntil([&] {
            tick();
            return done();
        });
    }

    size_t queued() { return loader().GetDownloadQueue().size(); }

    LoopbackHttpServer server;
    std::vector<std::string> loaded;
};

TEST_F(DownloadTest, AMapFileThatIsThereLoadsBeforeLoadMapReturns) {
    writeMap("maps/a.map", TileMapWriter(100, 80, 0));
    scene->LoadMap("a", "maps/a.map", "");
    EXPECT_EQ(loaded, (std::vector<std::string>{"a 4800x2560"}));
    EXPECT_EQ(queued(), 0u);
}

TEST_F(DownloadTest, AMissingMapFileIsDownloadedOnTheNextTickAndThenLoaded) {
    server.serve("/maps/a.map", mapBytes(3, 2));
    scene->LoadMap("a", "maps/a.map", "");
    ASSERT_EQ(queued(), 1u);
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
    harness.root().write("cache/maps/a.map", std::string(40, 'x'));
    server.serve("/maps/a.map", mapBytes(2, 2));
    scene->LoadMap("a", "maps/a.map", "");
    EXPECT_EQ(queued(), 1u);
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
    const Case cases[] = {
        {"assets/maps/game.map", true, false},
        {"cache/maps/fetched.map", true, true},
        {"assets/maps/game.png", false, false},
        {"cache/maps/fetched.png", false, true},
    };
    for (const Case& c : cases) {
        harness.root().write(c.file, std::string(40, 'x'));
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
    scene->LoadMap("m", "maps/a.map", "");
    loader().LoadMapData("maps/b.map", "m");
    loader().LoadMapData("maps/c.map", "m");
    ASSERT_TRUE(tickUntil([&] {
        return server.requests().size() >= 6 && queued() == 0 && !loader().IsDownloadInFlight();
    }));
    testsupport::stepFramesFor(harness, std::chrono::milliseconds(200));
    tick(5);
    const std::vector<std::string> expected = {"/maps/a.map", "/maps/b.map", "/maps/c.map",
                                               "/maps/a.map", "/maps/a.map", "/maps/a.map"};
    EXPECT_EQ(server.requests(), expected);
    EXPECT_EQ(loaded.size(), 2u);
}

TEST_F(DownloadTest, WhileOneIsInFlightTheNextStartsOnlyAfterMoreThanTwoSeconds) {
    server.serveAfter("/maps/slow.map", mapBytes(1, 1), std::chrono::seconds(30));
    scene->LoadMap("m", "maps/slow.map", "");
    loader().LoadMapData("maps/next.map", "m");
    loader().LoadMapData("maps/last.map", "m");
    const int64_t start = harness.clock();
    tick();
    ASSERT_TRUE(loader().IsDownloadInFlight());
    ASSERT_EQ(queued(), 2u);
    for (int seconds : {0, 1, 2}) {
        harness.setClock(start + seconds);
        tick();
        EXPECT_EQ(queued(), 2u) << seconds;
    }
    harness.setClock(start + 3);
    tick();
    EXPECT_EQ(queued(), 1u);
    // A clock set back counts as time passed, not as a wait of 136 years.
    harness.setClock(start - 100);
    tick();
    EXPECT_EQ(queued(), 0u);
}

TEST_F(DownloadTest, ARecordWithAnEmptyPathIsDiscardedWithoutATransfer) {
    scene->LoadMap("m", "", "");
    loader().LoadMapData("", "m");
    ASSERT_EQ(queued(), 1u);
    tick();
    EXPECT_EQ(queued(), 0u);
    EXPECT_FALSE(loader().IsDownloadInFlight());
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(DownloadTest, ARefusedDownloadFailsAtOnceAndTheQueueMovesOn) {
    server.serve("/maps/b.map", mapBytes(1, 1));
    scene->LoadMap("m", "../outside.map", "");
    loader().LoadMapData("maps/b.map", "m");
    tick();
    // Refused by the downloader: failed at once, back at the end of the queue.
    EXPECT_FALSE(loader().IsDownloadInFlight());
    ASSERT_EQ(queued(), 2u);
    EXPECT_EQ(loader().GetDownloadQueue().back()->retries, 1);
    ASSERT_TRUE(tickUntil([&] { return !loaded.empty(); }));
    tick(8);
    EXPECT_EQ(queued(), 0u);
    EXPECT_EQ(server.requests(), (std::vector<std::string>{"/maps/b.map"}));
}

TEST_F(DownloadTest, AFileAlreadyWantedIsNotQueuedTwice) {
    server.serveAfter("/maps/a.map", mapBytes(1, 1), std::chrono::seconds(30));
    scene->LoadMap("m", "maps/a.map", "");
    loader().LoadMapData("maps/a.map", "m");
    EXPECT_EQ(queued(), 1u);
    // The same path of another kind is another file.
    loader().LoadMiniTex("maps/a.map", "m");
    EXPECT_EQ(queued(), 2u);
    tick();
    ASSERT_TRUE(loader().IsDownloadInFlight());
    loader().LoadMapData("maps/a.map", "m");
    EXPECT_EQ(queued(), 1u);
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
    tick(3); // the atlas batch queues both files; the sheet starts
    ASSERT_EQ(queued(), 1u);
    scene->Cleanup();
    ASSERT_TRUE(tickUntil([&] {
        return server.requests().size() == 2 && queued() == 0 && !loader().IsDownloadInFlight();
    }));
    EXPECT_TRUE(loader().GetAtlases().empty());
    EXPECT_TRUE(harness.root().exists("cache/scene/smtiles/smtiles1_0.plist"));
    EXPECT_TRUE(harness.root().exists("cache/scene/smtiles/smtiles1_0.png"));
}

} // namespace
