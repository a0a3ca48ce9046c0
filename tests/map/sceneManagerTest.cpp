/*
 * Drives sceneManager through the ChunkSceneTest fixture and checks how it streams a map's
 * 512-pixel chunk images into sprites under a map node, loads the obstacle grid and shows the
 * low-detail picture. Each test sets up the files, the test server or the download folder, then
 * calls LoadMap and moves the followed node. It steps frames, which run Tick, and inspects the
 * server's requests, the queued and shown chunks, the sprite pool and the texture cache. The tests
 * rely on this order of calls: SetMapNode before anything is placed. Then LoadMap. The first Tick
 * after it only takes the map up, and the next queues the chunks in view, which are fetched one at
 * a time in row-major order. Other tests cover grid sizes, short or missing grid files, which
 * broken files get deleted, failed or stalled downloads, and rendered output.
 */
#include "ChunkMaps.h"
#include "ChunkSceneFixture.h"
#include "GridMaps.h"
#include "Images.h"
#include "aiManager.h"
#include "httpDownloader.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <thread>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports AddressSanitizer through __has_feature. Together with GCC's __SANITIZE_ADDRESS__,
// this turns off the address-space death test near the end.
#define TEST_UNDER_ASAN 1
#endif
#endif
#ifndef TEST_UNDER_ASAN
// Gives the macro a value whenever the feature check is absent or off, so the later #if can always
// test it.
#define TEST_UNDER_ASAN 0
#endif

using namespace cocos2d;
using namespace std::chrono_literals;
using testsupport::chunkColour;
using testsupport::chunkJpeg;
using Requests = std::vector<std::string>;

namespace {

// 3 x 2 chunks, all of which a view at the top-left corner shows.
constexpr uint32_t kSmallWidth = 1536;
// With 512-pixel chunks this is 1536 / 512 = 3 columns and 1024 / 512 = 2 rows, six chunk files
// numbered 1 to 6 row-major.
constexpr uint32_t kSmallHeight = 1024;

// Fixture helpers shared by the tests. Chunk (column, row) is file column + row * columns + 1 of
// its folder.
class SceneManagerTest : public ChunkSceneTest {
protected:
    // Loads the map of 3 x 2 chunks in maps/<name>, served by the server, with the view at the
    // top-left corner.
    void loadSmallMap(const std::string& name) {
        serveChunks("maps/" + name, 1, 6);
        // The arguments are the chunk folder, the grid file, the map's name and its width and
        // height in pixels. The grid file is never written here, so the grid comes out of a
        // missing file.
        chunks().LoadMap("maps/" + name, "maps/" + name + ".grid", name, kSmallWidth, kSmallHeight);
    }

    // The small map of maps/a, its first chunk held back by the server for the delay; returns
    // once that chunk was asked for.
    void loadWithFirstChunkDelayed(std::chrono::milliseconds delay) {
        // Must come first: without a map node nothing is queued or requested.
        chunks().SetMapNode(mapNode);
        serveChunks("maps/a", 2, 6);
        // Chunks 2 to 6 are served at once. Chunk 1 answers only after the delay, so it is still
        // in flight when the caller acts.
        server.serveAfter("/maps/a/1.jpg", chunkJpeg(1), delay);
        chunks().LoadMap("maps/a", "maps/a.grid", "a", kSmallWidth, kSmallHeight);
        followAt(100, 100);
        // Two frames: the first Tick takes the map up, the second queues the view and starts the
        // request for chunk 1.
        frame(2);
        ASSERT_TRUE(server.waitForRequests(1, 10s));
    }

    // After chunk 1 failed, its entry stays among the shown chunks with no sprite. One chunk from
    // each row shows the rest still arrived.
    void expectFirstFailedAndTheRestPlaced() {
        ASSERT_NE(shownAt(0, 0), nullptr);
        EXPECT_EQ(shownAt(0, 0)->sprite, nullptr);
        expectPlaced(1, 0, "maps/a/2.jpg");
        expectPlaced(2, 1, "maps/a/6.jpg");
    }

    // Builds the paths the server saw. For example, ("maps/a", {1, 2}) gives "/maps/a/1.jpg" and
    // "/maps/a/2.jpg".
    static Requests chunkRequests(const std::string& folder, std::initializer_list<int> indices) {
        Requests requests;
        for (int index : indices)
            requests.push_back("/" + folder + "/" + std::to_string(index) + ".jpg");
        return requests;
    }

    // The shown chunk shows its own file's image at its place, on the chunk layer.
    void expectPlaced(uint16_t column, uint16_t row, const std::string& file) {
        // Chunks sit at x = column * 512 and y = -row * 512 with a top-left anchor, so (2, 1)
        // lands at (1024, -512). The texture must be the very one the cache holds for the file.
        const sceneManager::ChunkEntry* entry = shownAt(column, row);
        ASSERT_NE(entry, nullptr) << file;
        ASSERT_NE(entry->sprite, nullptr) << file;
        EXPECT_EQ(entry->sprite->getTexture(), cachedTexture(file)) << file;
        EXPECT_EQ(entry->sprite->getParent(), chunks().GetChunkLayer()) << file;
        EXPECT_EQ(entry->sprite->getPosition(), Vec2(column * 512.0f, row * -512.0f)) << file;
        EXPECT_EQ(entry->sprite->getAnchorPoint(), Vec2(0, 1)) << file;
        EXPECT_EQ(entry->sprite->getTextureRect().size, Size(512, 512)) << file;
    }

    // A solid picture, autoreleased.
    static Texture2D* picture(int width, int height, uint32_t colour) {
        auto* texture = new Texture2D();
        // Hands ownership to the autorelease pool, so the picture is freed at frame end unless
        // something, such as LoadLDMap, retains it.
        texture->autorelease();
        const testsupport::Pixels pixels = testsupport::solidPixels(width, height, colour);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // returning void.
        EXPECT_TRUE(
            texture->initWithData(pixels.rgba.data(), static_cast<ssize_t>(pixels.rgba.size()),
                                  Texture2D::PixelFormat::RGBA8888, width, height,
                                  Size(static_cast<float>(width), static_cast<float>(height))));
        return texture;
    }

    // Starts from an all-open grid of rows x cols, lets the caller draw on it, and returns the
    // bytes of a grid file holding it.
    std::string gridFile(int rows, int cols, const std::function<void(mapData2DRectGrid&)>& draw) {
        auto grid = testsupport::filledGrid(rows, cols, 0);
        draw(*grid);
        return testsupport::obstacleGridFile(*grid);
    }
};

TEST_F(SceneManagerTest, SetMapNodeGivesTheNodeItsTwoLayers) {
    // The child added here is gone afterwards: SetMapNode leaves the node holding only its two
    // layers.
    mapNode->addChild(Node::create());
    chunks().SetMapNode(mapNode);
    ASSERT_EQ(mapNode->getChildren().size(), 2u);
    Node* lowDetail = mapNode->getChildByTag(0);
    Node* chunkLayer = mapNode->getChildByTag(1);
    EXPECT_EQ(lowDetail, chunks().GetLowDetailLayer());
    EXPECT_EQ(chunkLayer, chunks().GetChunkLayer());
    EXPECT_EQ(lowDetail->getLocalZOrder(), 0);
    EXPECT_EQ(chunkLayer->getLocalZOrder(), 1);

    // A null node keeps the existing layers rather than dropping them.
    chunks().SetMapNode(nullptr);
    EXPECT_EQ(chunks().GetChunkLayer(), chunkLayer);
}

TEST_F(SceneManagerTest, ChunksArriveOneAtATimeInRowMajorOrder) {
    chunks().SetMapNode(mapNode);
    serveChunks("maps/a", 2, 6);
    server.serveAfter("/maps/a/1.jpg", chunkJpeg(1), 400ms);
    chunks().LoadMap("maps/a", "maps/a.grid", "a", kSmallWidth, kSmallHeight);
    followAt(100, 100);

    // The Tick after LoadMap only takes the map up.
    chunks().Tick(follow);
    EXPECT_TRUE(chunks().GetQueuedChunks().empty());
    EXPECT_TRUE(chunks().GetShownChunks().empty());
    // Stepping the host alone, without another Tick, still produces no request.
    host.stepFrame();
    EXPECT_TRUE(server.requests().empty());

    // The second Tick queues all six chunks of the view at once.
    chunks().Tick(follow);
    EXPECT_EQ(chunks().GetQueuedChunks().size(), 6u);
    ASSERT_TRUE(server.waitForRequests(1, 10s));
    // Nothing else is asked for while the first chunk is on its way.
    frame(10);
    EXPECT_EQ(server.requests(), chunkRequests("maps/a", {1}));

    // Chunk 1 was held back 400 ms, yet the later chunks were only asked for after it, one request
    // at a time.
    ASSERT_TRUE(frameUntilSettled());
    EXPECT_EQ(server.requests(), chunkRequests("maps/a", {1, 2, 3, 4, 5, 6}));
    EXPECT_LE(server.maxConcurrent(), 1);
    ASSERT_EQ(chunks().GetShownChunks().size(), 6u);
    // File index is column + row * 3 + 1, so (2, 1) shows 6.jpg.
    for (uint16_t row = 0; row < 2; ++row) {
        for (uint16_t column = 0; column < 3; ++column)
            expectPlaced(column, row, "maps/a/" + std::to_string(column + row * 3 + 1) + ".jpg");
    }
    // One sprite per chunk on the chunk layer, and nothing else.
    EXPECT_EQ(chunks().GetChunkLayer()->getChildren().size(), 6u);

    // A settled view asks for nothing more.
    frame(5);
    EXPECT_EQ(server.requests().size(), 6u);
}

// 20480 / 512 gives 40 x 40 chunks. Indices 2, 3, 41, 42 and 43 are the first view's chunks
// besides the delayed chunk 1. 9 + 9 * 40 is chunk (8, 9).
TEST_F(SceneManagerTest, TheViewIsNotRecomputedWhileChunksAreQueued) {
    chunks().SetMapNode(mapNode);
    // 40 x 40 chunks; only the first view's and the one checked at the end are served.
    for (int index : {2, 3, 41, 42, 43, 9 + 9 * 40})
        serveChunks("maps/a", index, index);
    server.serveAfter("/maps/a/1.jpg", chunkJpeg(1), 300ms);
    chunks().LoadMap("maps/a", "maps/a.grid", "a", 20480, 20480);
    followAt(100, 100);
    frame(2);
    ASSERT_FALSE(chunks().GetQueuedChunks().empty());

    // Moved while chunk 1 is still queued, so the view must stay where it was.
    followAt(5000, 5000);
    frame(3);
    EXPECT_EQ(chunks().GetViewRect().x, 0);
    EXPECT_EQ(chunks().GetViewRect().y, 0);

    ASSERT_TRUE(frameUntilSettled());
    // The queue emptied: the next Tick follows the node.
    frame();
    // The view rect's origin lies 568 pixels left of and 320 above the followed point. 4432 / 512
    // gives column 8 and 4680 / 512 gives row 9.
    EXPECT_EQ(chunks().GetViewRect().x, 5000 - 568);
    EXPECT_EQ(chunks().GetViewRect().y, 5000 - 320);
    ASSERT_TRUE(frameUntilSettled());
    // Columns 8 to 10, rows 9 and 10.
    EXPECT_EQ(chunks().GetShownChunks().size(), 6u);
    expectPlaced(8, 9, "maps/a/" + std::to_string(8 + 9 * 40 + 1) + ".jpg");
    // Chunk (0, 0) left the view, so its entry is gone.
    EXPECT_EQ(shownAt(0, 0), nullptr);
}

TEST_F(SceneManagerTest, SpritesOfChunksThatLeftArePooledAndReusedOldestFirst) {
    chunks().SetMapNode(mapNode);
    serveChunks("maps/strip", 1, 6);
    // Six columns, one row.
    chunks().LoadMap("maps/strip", "maps/strip.grid", "strip", 3072, 512);
    followAt(100, 100);
    ASSERT_TRUE(frameUntilSettled());
    Sprite* first = shownAt(0, 0)->sprite;
    Sprite* second = shownAt(1, 0)->sprite;

    // The view moves by two columns: columns 0 and 1 leave, 3 and 4 come.
    followAt(568 + 1024, 100);
    chunks().Tick(follow);
    // The leaving chunks' sprites are detached and pooled in the order they left. The pool's front
    // is reused first.
    ASSERT_EQ(chunks().GetSpritePool(), (std::vector<Sprite*>{first, second}));
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_EQ(second->getParent(), nullptr);
    EXPECT_EQ(chunks().GetQueuedChunks().size(), 2u);

    ASSERT_TRUE(frameUntilSettled());
    EXPECT_TRUE(chunks().GetSpritePool().empty());
    // Column 3 is queued before column 4, so it takes the older pooled sprite.
    EXPECT_EQ(shownAt(3, 0)->sprite, first);
    EXPECT_EQ(shownAt(4, 0)->sprite, second);
    expectPlaced(3, 0, "maps/strip/4.jpg");
    expectPlaced(4, 0, "maps/strip/5.jpg");
    // Columns 2, 3 and 4: the reused sprites replace rather than add to the layer's children.
    EXPECT_EQ(chunks().GetChunkLayer()->getChildren().size(), 3u);

    // Cleanup lets the pool go.
    followAt(100, 100);
    chunks().Tick(follow);
    // Going back pools the sprites of columns 3 and 4. Cleanup then empties the pool as well as
    // the shown and queued chunks.
    ASSERT_EQ(chunks().GetSpritePool().size(), 2u);
    chunks().Cleanup();
    EXPECT_TRUE(chunks().GetSpritePool().empty());
    EXPECT_TRUE(chunks().GetShownChunks().empty());
    EXPECT_TRUE(chunks().GetQueuedChunks().empty());
}

TEST_F(SceneManagerTest, ThePreviousMapsTexturesLeaveTheCacheOneTickAfterTheSwitch) {
    chunks().SetMapNode(mapNode);
    loadSmallMap("a");
    ASSERT_TRUE(frameUntilSettled());
    ASSERT_NE(cachedTexture("maps/a/1.jpg"), nullptr);

    loadSmallMap("b");
    // LoadMap empties the chunk layer at once. The old map's textures, however, leave the cache
    // only on the second Tick after it.
    EXPECT_TRUE(chunks().GetChunkLayer()->getChildren().empty());
    chunks().Tick(follow);
    EXPECT_NE(cachedTexture("maps/a/1.jpg"), nullptr);
    chunks().Tick(follow);
    for (int index = 1; index <= 6; ++index)
        EXPECT_EQ(cachedTexture("maps/a/" + std::to_string(index) + ".jpg"), nullptr) << index;

    ASSERT_TRUE(frameUntilSettled());
    expectPlaced(0, 0, "maps/b/1.jpg");
}

TEST_F(SceneManagerTest, TexturesStillWaitingToLeaveGoWhenAnotherMapIsLoaded) {
    chunks().SetMapNode(mapNode);
    loadSmallMap("a");
    ASSERT_TRUE(frameUntilSettled());
    loadSmallMap("b");
    // Loading c before a's pending removal ran must not lose it. Two Ticks later, a's textures are
    // still all gone.
    chunks().Tick(follow); // a's textures wait for the next Tick
    loadSmallMap("c");
    chunks().Tick(follow);
    chunks().Tick(follow);
    for (int index = 1; index <= 6; ++index)
        EXPECT_EQ(cachedTexture("maps/a/" + std::to_string(index) + ".jpg"), nullptr) << index;
}

TEST_F(SceneManagerTest, TheObstacleGridComesFromTheFileAfterItsHeader) {
    // 1,000 x 700 pixels: 16 columns and 16 rows, 128 bytes.
    host.writeLauncherFile("maps/g.grid", gridFile(16, 16, [](mapData2DRectGrid& grid) {
                               grid.setObstacle(3, 2, 1);
                               grid.setCover(15, 15, 1);
                           }));
    EXPECT_EQ(chunks().GetMapData2DPtr(), nullptr);
    // LoadMap returns 1 here. Cells are 66 x 44 pixels: 1000 / 66 and 700 / 44 round up to 16, and
    // the map's extent grows to whole cells, 16 * 66 = 1056 and 16 * 44 = 704.
    EXPECT_EQ(chunks().LoadMap("maps/g", "maps/g.grid", "g", 1000, 700), 1);
    mapData2DRectGrid* grid = chunks().GetMapData2DPtr();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->getMapDataRows(), 16);
    EXPECT_EQ(grid->getMapDataCols(), 16);
    EXPECT_EQ(chunks().GetMapWidthInPixel(), 1056u);
    EXPECT_EQ(chunks().GetMapHeightInPixel(), 704u);
    // Obstacle and cover are separate flags: the cover set at (15, 15) leaves that cell's obstacle
    // flag clear.
    EXPECT_NE(grid->isObstacle(3, 2), 0);
    EXPECT_EQ(grid->isObstacle(4, 2), 0);
    EXPECT_NE(grid->isCover(15, 15), 0);
    EXPECT_EQ(grid->isObstacle(15, 15), 0);
}

TEST_F(SceneManagerTest, AMapWithoutWidthOrHeightHasAGridWithoutCells) {
    host.writeLauncherFile("maps/flat.grid", gridFile(16, 16, [](mapData2DRectGrid&) {}));
    for (const auto& [width, height] : {std::pair<uint32_t, uint32_t>{0, 700}, {1000, 0}}) {
        chunks().LoadMap("maps/flat", "maps/flat.grid", "flat", width, height);
        mapData2DRectGrid* grid = chunks().GetMapData2DPtr();
        ASSERT_NE(grid, nullptr);
        // A zero width or height gives a grid with no bytes. Asking it for any cell answers
        // obstacle.
        EXPECT_EQ(grid->getByteLength(), 0u);
        EXPECT_NE(grid->isObstacle(0, 0), 0);
        EXPECT_EQ(uint64_t{chunks().GetMapWidthInPixel()} * chunks().GetMapHeightInPixel(), 0u);
    }
}

TEST_F(SceneManagerTest, CellsThatTheGridFileLacksAreObstacles) {
    struct Case {
        const char* what;
        std::string file; // empty: no file at all
        int openCells;    // cells read from the file, all open
    };
    // The grid file starts with a 4-byte header. Each byte after it holds two cells, so 16 x 16
    // cells take 128 bytes.
    const std::string header(4, '\0');
    const Case cases[] = {
        {"missing", "", 0},
        {"only part of the header", std::string(3, '\0'), 0},
        {"the header only", header, 0},
        {"ten bytes of cells", header + std::string(10, '\0'), 20},
        {"every cell and more", header + std::string(200, '\0'), 256},
    };
    for (const Case& c : cases) {
        // An empty string means the file is not written. Only the first case relies on this, since
        // it runs before any write.
        if (!c.file.empty())
            host.writeLauncherFile("maps/short.grid", c.file);
        chunks().LoadMap("maps/short", "maps/short.grid", "short", 1000, 700);
        mapData2DRectGrid* grid = chunks().GetMapData2DPtr();
        ASSERT_NE(grid, nullptr) << c.what;
        int open = 0;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                // A cell the file lacks is both obstacle and cover. Cells are read row-major, so
                // with 20 open cells row 0 and x 0 to 3 of row 1 are open.
                const bool blocked = grid->isObstacle(x, y) != 0 && grid->isCover(x, y) != 0;
                EXPECT_EQ(blocked, y * 16 + x >= c.openCells) << c.what << " at " << x << ", " << y;
                open += blocked ? 0 : 1;
            }
        }
        // 200 bytes after the header is more than the 128 needed, and the surplus is ignored: all
        // 256 cells are open.
        EXPECT_EQ(open, c.openCells) << c.what;
    }
}

TEST_F(SceneManagerTest, AGridFileThatGivesNoDataIsDeletedOnlyInsideTheWritableFolder) {
    struct Case {
        const char* what;
        std::string written; // under the root
        std::string content;
        std::string name; // given to LoadMap
        bool deleted;
    };
    // The root holds cache/mod_launcher as the writable download folder and mod_launcher as the
    // shipped one. Only an empty file in the download folder is removed. A two-byte file there,
    // though shorter than the header, stays.
    const Case cases[] = {
        {"downloaded", "cache/mod_launcher/maps/empty.grid", "", "maps/empty.grid", true},
        {"shipped", "mod_launcher/maps/shipped.grid", "", "maps/shipped.grid", false},
        {"outside, reached through ..", "outside.grid", "", "../outside.grid", false},
        {"downloaded, short but not empty", "cache/mod_launcher/maps/short.grid", "ab",
         "maps/short.grid", false},
    };
    for (const Case& c : cases) {
        host.root().write(c.written, c.content);
        chunks().LoadMap("maps/x", c.name, "x", 1000, 700);
        EXPECT_EQ(!host.root().exists(c.written), c.deleted) << c.what;
    }
}

TEST_F(SceneManagerTest, AChunkThatFailsStaysEmptyUntilItLeavesTheViewAndComesBack) {
    chunks().SetMapNode(mapNode);
    // Eight columns, two rows; chunk 2 is missing on the server.
    serveChunks("maps/wide", 1, 16);
    server.remove("/maps/wide/2.jpg");
    chunks().LoadMap("maps/wide", "maps/wide.grid", "wide", 4096, 1024);
    followAt(100, 100);
    ASSERT_TRUE(frameUntilSettled());
    ASSERT_NE(shownAt(1, 0), nullptr);
    EXPECT_EQ(shownAt(1, 0)->sprite, nullptr);
    expectPlaced(2, 0, "maps/wide/3.jpg");
    // A failed chunk is not asked for again while it stays in view.
    frame(10);
    EXPECT_EQ(server.requests().size(), 6u);

    // The view origin moves to x = 2048, columns 4 to 6, so column 1 leaves and its failed entry
    // is forgotten.
    followAt(2048 + 568, 100);
    ASSERT_TRUE(frameUntilSettled());
    EXPECT_EQ(shownAt(1, 0), nullptr);
    followAt(100, 100);
    frame();
    ASSERT_TRUE(frameUntilSettled());
    const Requests requests = server.requests();
    // Coming back into view asks for chunk 2 a second time. It is still missing, so the chunk
    // stays empty.
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "/maps/wide/2.jpg"), 2);
    EXPECT_EQ(shownAt(1, 0)->sprite, nullptr);
}

TEST_F(SceneManagerTest, AChunkThatDoesNotDecodeIsDeletedOnlyInsideTheWritableFolder) {
    chunks().SetMapNode(mapNode);
    serveChunks("maps/bad", 1, 6);
    server.serve("/maps/bad/3.jpg", "not a picture on the server either");
    writeDownloaded("maps/bad/1.jpg", "not a picture");
    host.writeLauncherFile("maps/bad/2.jpg", "not a picture either");
    host.writeLauncherFile("maps/bad/3.jpg", "shipped broken");
    chunks().LoadMap("maps/bad", "maps/bad.grid", "bad", kSmallWidth, kSmallHeight);
    followAt(100, 100);
    ASSERT_TRUE(frameUntilSettled());

    // A downloaded file that does not decode goes; it was found without a request.
    EXPECT_EQ(shownAt(0, 0)->sprite, nullptr);
    EXPECT_FALSE(host.root().exists(std::string(kDownloaded) + "maps/bad/1.jpg"));
    // A shipped one stays, shadowed by a copy fetched once into the download folder.
    expectPlaced(1, 0, "maps/bad/2.jpg");
    EXPECT_EQ(host.root().read("mod_launcher/maps/bad/2.jpg"), "not a picture either");
    EXPECT_TRUE(host.root().exists(std::string(kDownloaded) + "maps/bad/2.jpg"));
    // A fresh copy that does not decode either is deleted, and the chunk stays empty.
    EXPECT_EQ(shownAt(2, 0)->sprite, nullptr);
    // Chunk 3 fails both ways: the shipped file is left as it was, and only the copy in the
    // download folder is deleted.
    EXPECT_EQ(host.root().read("mod_launcher/maps/bad/3.jpg"), "shipped broken");
    EXPECT_FALSE(host.root().exists(std::string(kDownloaded) + "maps/bad/3.jpg"));
    expectPlaced(2, 1, "maps/bad/6.jpg");
    frame(10);
    // Only chunks without a usable local copy are requested, and each only once.
    EXPECT_EQ(server.requests(), chunkRequests("maps/bad", {2, 3, 4, 5, 6}));
}

TEST_F(SceneManagerTest, FolderNamesAreTakenLiterallyWhateverTheirLength) {
    chunks().SetMapNode(mapNode);
    // The printf conversions and the 120-character segment must reach the file paths unchanged.
    const std::string folder = "maps/%s%n%d/" + std::string(120, 'x');
    for (int index = 1; index <= 6; ++index)
        writeDownloaded(folder + "/" + std::to_string(index) + ".jpg", chunkJpeg(index));
    chunks().LoadMap(folder, folder + ".grid", "long", kSmallWidth, kSmallHeight);
    followAt(100, 100);
    ASSERT_TRUE(frameUntilSettled());
    expectPlaced(0, 0, folder + "/1.jpg");
    expectPlaced(2, 1, folder + "/6.jpg");
}

TEST_F(SceneManagerTest, NothingIsPlacedOrFetchedBeforeSetMapNode) {
    loadSmallMap("a");
    // Even the low-detail picture places nothing while no map node is set.
    chunks().LoadLDMap("a", picture(4, 4, testsupport::rgba(1, 2, 3)));
    followAt(100, 100);
    frame(5);
    EXPECT_TRUE(chunks().GetQueuedChunks().empty());
    EXPECT_TRUE(server.requests().empty());

    // Setting the node later is enough: the next frames queue and fetch the view.
    chunks().SetMapNode(mapNode);
    ASSERT_TRUE(frameUntilSettled());
    expectPlaced(0, 0, "maps/a/1.jpg");
}

TEST_F(SceneManagerTest, TheLayersOutliveAMapNodeThatTheScriptsDropped) {
    Node* dropped = Node::create();
    // The test holds the only lasting reference. The release below drops it, and the node goes
    // away while the manager keeps its layers.
    dropped->retain();
    chunks().SetMapNode(dropped);
    loadSmallMap("a");
    followAt(100, 100);
    ASSERT_TRUE(frameUntilSettled());
    dropped->release();
    dropped = nullptr;
    // The layers were detached from the destroyed node but are still alive.
    EXPECT_EQ(chunks().GetChunkLayer()->getParent(), nullptr);

    // The layers are still the manager's to empty and fill.
    loadSmallMap("b");
    ASSERT_TRUE(frameUntilSettled());
    expectPlaced(0, 0, "maps/b/1.jpg");
}

TEST_F(SceneManagerTest, SetMapNodeAndLoadMapForgetTheChunksWhoseSpritesTheyRemoved) {
    chunks().SetMapNode(mapNode);
    loadSmallMap("a");
    followAt(100, 100);
    ASSERT_TRUE(frameUntilSettled());

    // The same node again: its children, the old layers and their sprites, are gone.
    chunks().SetMapNode(mapNode);
    EXPECT_TRUE(chunks().GetShownChunks().empty());
    ASSERT_TRUE(frameUntilSettled());
    expectPlaced(0, 0, "maps/a/1.jpg");

    // Cleanup between LoadMap and the next Tick touches no removed sprite.
    loadSmallMap("b");
    EXPECT_TRUE(chunks().GetShownChunks().empty());
    // LoadMap already cleared the shown chunks, so Cleanup finds no sprite to release twice.
    chunks().Cleanup();
    ASSERT_TRUE(frameUntilSettled());
    expectPlaced(2, 1, "maps/b/6.jpg");
}

TEST_F(SceneManagerTest, SetMapNodeWhileAChunkIsOnItsWayStartsTheViewAfresh) {
    ASSERT_NO_FATAL_FAILURE(loadWithFirstChunkDelayed(300ms));

    Node* other = Node::create();
    scene->addChild(other);
    chunks().SetMapNode(other);
    // Switching nodes while chunk 1 is in flight drops the queue. The next Ticks rebuild the whole
    // view under the new node.
    EXPECT_TRUE(chunks().GetQueuedChunks().empty());
    ASSERT_TRUE(frameUntilSettled());
    EXPECT_EQ(chunks().GetChunkLayer()->getParent(), other);
    EXPECT_EQ(chunks().GetChunkLayer()->getChildren().size(), 6u);
    expectPlaced(0, 0, "maps/a/1.jpg");
}

TEST_F(SceneManagerTest, ARefusedDownloadCountsAsAFailedChunk) {
    chunks().SetMapNode(mapNode);
    // Neither folder is requested from the server: the one escaping through .. and the one with a
    // 300-character segment.
    const std::string cases[] = {"maps/../../escape", "maps/" + std::string(300, 'y')};
    for (const std::string& folder : cases) {
        chunks().LoadMap(folder, "maps/none.grid", folder, kSmallWidth, kSmallHeight);
        followAt(100, 100);
        ASSERT_TRUE(frameUntilSettled()) << folder;
        // Each refused chunk still gets a shown entry with no sprite, so the view settles instead
        // of waiting.
        ASSERT_EQ(chunks().GetShownChunks().size(), 6u) << folder;
        for (const sceneManager::ChunkEntry& entry : chunks().GetShownChunks())
            EXPECT_EQ(entry.sprite, nullptr) << folder;
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(SceneManagerTest, ADownloaderDestroyedMidTransferFailsTheChunkAndTheViewGoesOn) {
    ASSERT_NO_FATAL_FAILURE(loadWithFirstChunkDelayed(5s));

    // The downloader goes away while chunk 1 is transferring. That chunk fails and the queue moves
    // on to chunks 2 to 6.
    replaceDownloader();
    ASSERT_TRUE(frameUntilSettled());
    expectFirstFailedAndTheRestPlaced();
}

TEST_F(SceneManagerTest, ADownloaderResetMidTransferFailsTheChunkOnceItHasStalled) {
    ASSERT_NO_FATAL_FAILURE(loadWithFirstChunkDelayed(5s));

    // The replaced engine downloader reports nothing more.
    httpDownloader::Inst()->reset();
    host.advanceClock(sceneManager::kStalledDownloadSeconds - 1);
    frame(5);
    // One second short of the timeout, all six chunks are still queued behind the stalled one.
    EXPECT_EQ(chunks().GetQueuedChunks().size(), 6u);

    host.advanceClock(1);
    ASSERT_TRUE(frameUntilSettled());
    expectFirstFailedAndTheRestPlaced();
}

TEST_F(SceneManagerTest, AViewOffsetNeverAsksForAChunkOutsideTheMap) {
    chunks().SetMapNode(mapNode);
    // 2 x 2 chunks; the offset moves the view's right edge past the last column.
    serveChunks("maps/tiny", 1, 4);
    // 1000 x 700 pixels gives 2 x 2 chunks, the last ones partly outside the map.
    chunks().LoadMap("maps/tiny", "maps/tiny.grid", "tiny", 1000, 700);
    chunks().SetViewCenterOffset(-300, 0);
    followAt(10000, 100);
    ASSERT_TRUE(frameUntilSettled());
    // The view, pushed right and shifted by the offset, covers only column 1 of the map, so only
    // chunks 2 and 4 are requested.
    EXPECT_EQ(server.requests(), chunkRequests("maps/tiny", {2, 4}));
    expectPlaced(1, 0, "maps/tiny/2.jpg");
    expectPlaced(1, 1, "maps/tiny/4.jpg");
    EXPECT_EQ(chunks().GetShownChunks().size(), 2u);
}

TEST_F(SceneManagerTest, WorkOfAnEarlierLoadUnderTheSameNameIsIgnoredAndDeletesNothing) {
    chunks().SetMapNode(mapNode);
    for (int index = 1; index <= 6; ++index)
        writeDownloaded("maps/b/" + std::to_string(index) + ".jpg", chunkJpeg(index));
    // The refused request of the first map reports its failure through the main thread's queue.
    chunks().LoadMap("maps/../../a", "maps/a.grid", "same", kSmallWidth, kSmallHeight);
    followAt(100, 100);
    chunks().Tick(follow);
    chunks().Tick(follow);
    // The refused folder's failures are still waiting in the main thread's queue when the second
    // map comes under the same name.
    ASSERT_EQ(chunks().GetQueuedChunks().size(), 6u);

    chunks().LoadMap("maps/b", "maps/b.grid", "same", kSmallWidth, kSmallHeight);
    chunks().Tick(follow);
    chunks().Tick(follow);
    ASSERT_TRUE(frameUntilSettled());
    // Those late failures must not touch map b: its downloaded chunk file survives and is shown.
    EXPECT_TRUE(host.root().exists(std::string(kDownloaded) + "maps/b/1.jpg"));
    expectPlaced(0, 0, "maps/b/1.jpg");
}

TEST_F(SceneManagerTest, ALateArrivalsTextureLeavesTheCache) {
    chunks().SetMapNode(mapNode);
    for (int index = 1; index <= 6; ++index)
        writeDownloaded("maps/a/" + std::to_string(index) + ".jpg", chunkJpeg(index));
    chunks().LoadMap("maps/a", "maps/a.grid", "a", kSmallWidth, kSmallHeight);
    followAt(100, 100);
    chunks().Tick(follow);
    // Found at once: its image is being decoded when the next map comes.
    chunks().Tick(follow);
    loadSmallMap("b");
    ASSERT_TRUE(frameUntilSettled());
    frame(3);
    // Chunk 1 of a finished decoding after b was loaded. Its texture is dropped from the cache
    // instead of staying behind.
    EXPECT_EQ(cachedTexture("maps/a/1.jpg"), nullptr);
    expectPlaced(0, 0, "maps/b/1.jpg");
}

TEST_F(SceneManagerTest, NonFinitePositionsAndOffsetsPlaceNothingAmiss) {
    chunks().SetMapNode(mapNode);
    loadSmallMap("a");
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN, both infinities and values near the float limit, each run for three frames.
    const Vec2 positions[] = {{nan, nan}, {inf, -inf}, {-inf, inf}, {1e38f, -1e38f}};
    for (const Vec2& position : positions) {
        follow->setPosition(position);
        frame(3);
    }
    const Vec2 offsets[] = {{inf, inf}, {-inf, -inf}, {nan, nan}, {-1e38f, 1e38f}};
    follow->setPosition(Vec2(100, -100));
    for (const Vec2& offset : offsets) {
        chunks().SetViewCenterOffset(offset.x, offset.y);
        frame(3);
    }
    chunks().SetViewCenterOffset(0, 0);
    ASSERT_TRUE(frameUntilSettled());
    // Whatever the earlier frames did, every shown chunk lies inside the 3 x 2 map.
    for (const sceneManager::ChunkEntry& entry : chunks().GetShownChunks()) {
        EXPECT_LT(entry.column, 3);
        EXPECT_LT(entry.row, 2);
    }
}

TEST_F(SceneManagerTest, AnEmptyLowDetailPictureShowsNothing) {
    chunks().SetMapNode(mapNode);
    loadSmallMap("a");
    // A texture never given data counts as empty and adds no sprite.
    auto* empty = new Texture2D();
    empty->autorelease();
    chunks().LoadLDMap("a", empty);
    EXPECT_TRUE(chunks().GetLowDetailLayer()->getChildren().empty());
}

TEST_F(SceneManagerTest, TheLowDetailPictureCoversTheMapUnderItsOwnNameOnly) {
    chunks().SetMapNode(mapNode);
    loadSmallMap("a");
    Texture2D* lowDetail = picture(48, 32, testsupport::rgba(1, 2, 3));
    // A picture for another map's name, or a null picture, adds nothing to the low-detail layer.
    chunks().LoadLDMap("other", lowDetail);
    chunks().LoadLDMap("a", nullptr);
    EXPECT_TRUE(chunks().GetLowDetailLayer()->getChildren().empty());

    chunks().LoadLDMap("a", lowDetail);
    ASSERT_EQ(chunks().GetLowDetailLayer()->getChildren().size(), 1u);
    Node* sprite = chunks().GetLowDetailLayer()->getChildren()[0];
    EXPECT_EQ(sprite->getPosition(), Vec2(0, 0));
    EXPECT_EQ(sprite->getAnchorPoint(), Vec2(0, 1));
    // The picture is stretched over the whole map: 1536 / 48 = 32 across and 1024 / 32 = 32 down,
    // anchored top-left at the origin like the chunks.
    EXPECT_FLOAT_EQ(sprite->getScaleX(), 1536.0f / 48);
    EXPECT_FLOAT_EQ(sprite->getScaleY(), 1024.0f / 32);

    // The next map takes it away.
    loadSmallMap("b");
    EXPECT_TRUE(chunks().GetLowDetailLayer()->getChildren().empty());
}

TEST_F(SceneManagerTest, ReplacedGridsWaitForTheSearchThatReadsThem) {
    // An open map of 1,000 x 1,000 cells with its goal walled in: the search visits every cell.
    host.writeLauncherFile("maps/big.grid", gridFile(1000, 1000, [](mapData2DRectGrid& grid) {
                               // Row 997 and column 997, from 997 to 999, wall in the goal (999,
                               // 999), so the search cannot reach it and exhausts the open cells.
                               // 66000 / 66 and 44000 / 44 give 1000 x 1000 cells.
                               for (int x = 997; x < 1000; ++x) {
                                   grid.setObstacle(x, 997, 1);
                                   grid.setObstacle(997, x, 1);
                               }
                           }));
    chunks().LoadMap("maps/big", "maps/big.grid", "big", 66000, 44000);
    bool done = false;
    // FindPathAsync returns 1 once the search is started on the current grid.
    ASSERT_EQ(aiManager::Inst()->FindPathAsync(0, 0, 999, 999, chunks().GetMapData2DPtr(),
                                               [&done] { done = true; }),
              1);
    // Replaces the grid while the search may still be reading it. The test passes only when the
    // search's callback still arrives.
    chunks().LoadMap("maps/next", "maps/next.grid", "next", 1000, 700);
    ASSERT_TRUE(frameUntil([&done] { return done; }));
}

// A grid the process cannot allocate leaves an empty, all-obstacle grid. The address space is
// limited in a child process; the sanitizers' allocators do not take such a limit.
#if !defined(__SANITIZE_ADDRESS__) && !TEST_UNDER_ASAN
// Loads the largest map with 512 MiB of address space to spare and exits with 0 when its grid
// came out empty.
[[noreturn]] void loadHugeMapInLittleSpace(sceneManager& chunks) {
    long pages = 0;
    // The first field of /proc/self/statm is the process's total size in pages.
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr || std::fscanf(statm, "%ld", &pages) != 1)
        std::_Exit(2);
    // Pages times 4096, plus 512 MiB, is the most address space the child may use from here on.
    const rlim_t limit = static_cast<rlim_t>(pages) * 4096 + (rlim_t{512} << 20);
    const rlimit space{limit, limit};
    // Exit codes 2 and 3 mark a failed setup, apart from 1, which marks a wrong result.
    if (setrlimit(RLIMIT_AS, &space) != 0)
        std::_Exit(3);
    // UINT32_MAX pixels give 65535 columns, per the extent checked below. 65535 x 65535 cells at
    // two per byte need about 2 GiB, more than the 512 MiB allowed.
    chunks.LoadMap("maps/huge", "maps/huge.grid", "huge", UINT32_MAX, UINT32_MAX);
    mapData2DRectGrid* grid = chunks.GetMapData2DPtr();
    const bool empty = grid->getByteLength() == 0 && grid->isObstacle(0, 0) != 0;
    const bool extent = chunks.GetMapWidthInPixel() == 65535u * 66;
    // _Exit ends the child at once, without destructors or atexit handlers.
    std::_Exit(empty && extent ? 0 : 1);
}

TEST_F(SceneManagerTest, AGridTooLargeToAllocateIsAnEmptyGridOfObstacles) {
    // The threadsafe style runs the statement in a freshly started copy of the test binary, so the
    // limit is set in a process that forked no running threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(loadHugeMapInLittleSpace(chunks()), ::testing::ExitedWithCode(0), "");
}
#endif

TEST_F(SceneManagerTest, ARenderedFrameShowsEachChunkAtItsPlace) {
    chunks().SetMapNode(mapNode);
    serveChunks("maps/a", 1, 6);
    // Chunk 5, (1, 1), is missing, so the low-detail picture must show through where it would be.
    server.remove("/maps/a/5.jpg");
    chunks().LoadMap("maps/a", "maps/a.grid", "a", kSmallWidth, kSmallHeight);
    const uint32_t magenta = testsupport::rgba(255, 0, 255);
    chunks().LoadLDMap("a", picture(4, 4, magenta));
    followAt(100, 100);
    ASSERT_TRUE(frameUntilSettled());
    host.stepFrame();
    const testsupport::Pixels frame = testsupport::readFrame();
    // The frame read back has the view's size.
    ASSERT_EQ(frame.width, kViewWidth);
    ASSERT_EQ(frame.height, kViewHeight);

    // Chunk (column, row) covers x from 512 column and y from 640 - 512 row downward.
    struct Probe {
        int x;
        int y; // from the bottom
        uint32_t colour;
    };
    // (700, 60) is column 1 and, 580 from the top, row 1, which is the missing chunk 5, so it
    // shows the magenta low-detail picture. (1030, 400) is column 2, row 0: chunk 3.
    const Probe probes[] = {
        {10, 630, chunkColour(1)},   {500, 140, chunkColour(1)},  {520, 630, chunkColour(2)},
        {1020, 140, chunkColour(2)}, {1030, 400, chunkColour(3)}, {1130, 140, chunkColour(3)},
        {10, 120, chunkColour(4)},   {500, 5, chunkColour(4)},    {700, 60, magenta},
        {1100, 60, chunkColour(6)},
    };
    for (const Probe& probe : probes) {
        const uint32_t got = frame.fromBottom(probe.x, probe.y);
        EXPECT_TRUE(testsupport::nearColour(got, probe.colour))
            << "at " << probe.x << ", " << probe.y << ": got " << std::hex << got << ", wanted "
            << probe.colour;
    }
}

} // namespace
