// The bundled example, run headless as ./run.sh runs it, with its HTTP file server and game
// peer: every stage is reached, the peers saw the traffic, and each stage's screenshot shows the
// colours that the example's data and scripts put at known places.
#include "CCFontFreeType.h"
#include "ChunkMaps.h"
#include "ClientProcess.h"
#include "ExampleData.h"
#include "Fonts.h"
#include "HostHarness.h"
#include "Images.h"
#include "LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

namespace {

using testsupport::channel;
using testsupport::Pixels;
using testsupport::readBinaryFile;
using testsupport::rgba;

class ExampleRunTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = std::make_unique<testsupport::TempDir>();
        const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY timeout 400 " +
                                    std::string(EXAMPLE_RUNNER) + " " EXAMPLE_PROGRAMS " " +
                                    folder->path() + " > " + folder->path() + "run.log 2>&1";
        exitCode = std::system(command.c_str());
    }
    static void TearDownTestSuite() { folder.reset(); }

    void SetUp() override { ASSERT_EQ(exitCode, 0) << log("run.log"); }

    static std::string log(const std::string& name) {
        return readBinaryFile(folder->path() + (name == "run.log" ? "" : "logs/") + name);
    }
    static Pixels screenshot(const std::string& stage) {
        return testsupport::decodeImage(
            readBinaryFile(folder->path() + "cache/stage_" + stage + ".png"));
    }
    // The pixel at design point (x, y), y up: the design of 480 x 320 fills the 960 x 640
    // frame at twice its size.
    static uint32_t atDesign(const Pixels& shot, int x, int y) {
        return shot.fromBottom(2 * x, 2 * y);
    }

    static std::unique_ptr<testsupport::TempDir> folder;
    static int exitCode;
};

std::unique_ptr<testsupport::TempDir> ExampleRunTest::folder;
int ExampleRunTest::exitCode = -1;

// Pixels near the colour inside the design rectangle from (x0, y0) to (x1, y1), y up.
int countNear(const Pixels& shot, int x0, int y0, int x1, int y1, uint32_t colour, int tolerance) {
    int count = 0;
    for (int y = 2 * y0; y < 2 * y1; ++y)
        for (int x = 2 * x0; x < 2 * x1; ++x)
            count += testsupport::nearColour(shot.fromBottom(x, y), colour, tolerance) ? 1 : 0;
    return count;
}

::testing::AssertionResult near(uint32_t actual, uint32_t expected, int tolerance = 12) {
    if (!testsupport::nearColour(actual, expected, tolerance))
        return ::testing::AssertionFailure()
               << "rgb " << int(channel(actual, 0)) << "," << int(channel(actual, 1)) << ","
               << int(channel(actual, 2)) << " instead of " << int(channel(expected, 0)) << ","
               << int(channel(expected, 1)) << "," << int(channel(expected, 2));
    return ::testing::AssertionSuccess();
}

TEST_F(ExampleRunTest, EveryStageIsReachedAndTheExampleEndsItself) {
    const std::string client = log("client.log");
    for (const char* stage : {"network", "walk", "hud", "spine", "tiles", "chunk"}) {
        EXPECT_NE(client.find(std::string("stage ") + stage + " reached"), std::string::npos)
            << stage << "\n"
            << client;
        EXPECT_NE(client.find(std::string("screenshot of stage ") + stage + ": "),
                  std::string::npos)
            << stage;
    }
    EXPECT_NE(client.find("example finished: reached network, walk, hud, spine, tiles, chunk; "
                          "gave up none; skipped none"),
              std::string::npos)
        << client;
}

TEST_F(ExampleRunTest, FramesGoBothWaysWithThePeer) {
    const std::string peer = log("peer.log");
    EXPECT_NE(peer.find("peer: hello from Wanderer"), std::string::npos) << peer;
    // The welcome's body went out compressed and reached the scripts decoded.
    EXPECT_NE(peer.find("peer: -> 1002 param1 0 param2 0 compressed 1"), std::string::npos) << peer;
    EXPECT_NE(log("client.log").find("network: welcome with 3 names: Ayla,Borin,Cato"),
              std::string::npos);
    // The peer acknowledged the heartbeat, and the scripts heard it.
    const size_t heartbeat = peer.find("peer: heartbeat");
    ASSERT_NE(heartbeat, std::string::npos) << peer;
    EXPECT_NE(peer.find("peer: -> 1005", heartbeat), std::string::npos) << peer;
    EXPECT_NE(log("client.log").find("network: the peer heard the client's heartbeat"),
              std::string::npos);
}

// The width from the first ink to the last of a text in DejaVu Sans, as the font atlas lays it
// out.
int inkWidth(const std::string& text, float size) {
    cocos2d::FontFreeType* face = cocos2d::FontFreeType::create(testsupport::kDejaVuSans, size, 0);
    int pen = 0, left = 1 << 20, right = -(1 << 20);
    for (char c : text) {
        cocos2d::GlyphBitmap glyph;
        EXPECT_TRUE(face->renderGlyph(static_cast<char32_t>(c), 256, 256, glyph)) << c;
        left = std::min(left, pen + glyph.offsetX);
        right = std::max(right, pen + glyph.offsetX + glyph.width);
        pen += glyph.advance;
    }
    return right - left;
}

// The bars run from x 60 to 420 at y 200, 150 and 100, each with its name from the peer written
// from its left end in dark green at 18 pixels.
TEST_F(ExampleRunTest, NetworkStageShowsABarWithItsNamePerNameReceived) {
    const Pixels shot = screenshot("network");
    ASSERT_EQ(shot.width, 960);
    ASSERT_EQ(shot.height, 640);
    const uint32_t bar = rgba(51, 204, 77);
    const uint32_t ink = rgba(16, 48, 24);
    const char* const names[] = {"Ayla", "Borin", "Cato"};
    for (int i = 0; i < 3; ++i) {
        const int y = 200 - i * 50;
        EXPECT_TRUE(near(atDesign(shot, 300, y), bar)) << "bar " << i;
        int left = 2 * 480, right = -1;
        for (int x = 2 * 60; x < 2 * 420; ++x) {
            for (int dy = -16; dy <= 16; ++dy) {
                if (testsupport::nearColour(shot.fromBottom(x, 2 * y + dy), ink, 40)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        EXPECT_LT(left, 2 * 70) << names[i] << " starts at the bar's left end";
        EXPECT_NEAR(right + 1 - left, 2 * inkWidth(names[i], 18), 4) << names[i];
    }
    EXPECT_TRUE(near(atDesign(shot, 300, 50), rgba(0, 0, 0))) << "no fourth bar";
}

TEST_F(ExampleRunTest, TheTileMapIsDownloadedIntoTheWritableFolder) {
    EXPECT_EQ(readBinaryFile(folder->path() + "cache/mod_launcher/maps/field.map"),
              exampledata::fieldMap().bytes());
    EXPECT_NE(log("http.log").find("http: requested /maps/field.map"), std::string::npos);
}

// The field is drawn cell by cell from the downloaded map, the player stands on the last goal
// and the mini-map shows the walls and the player's cell.
TEST_F(ExampleRunTest, WalkStageShowsTheFieldThePlayerAtTheLastGoalAndTheMiniMap) {
    using namespace exampledata;
    const Pixels shot = screenshot("walk");
    const auto& rows = fieldRows();
    int lastX = 0, lastY = 0;
    char lastGoal = '0';
    for (int y = 0; y < kFieldRows; ++y)
        for (int x = 0; x < kFieldCols; ++x)
            if (rows[y][x] > lastGoal && rows[y][x] <= '9')
                lastGoal = rows[y][x], lastX = x, lastY = y;
    // The mini-map covers the top right corner, from (418, 282) to (478, 318).
    const auto underMiniMap = [](int x, int y) {
        return (x + 1) * kCellSize > 418 && (kFieldRows - y) * kCellSize > 282;
    };
    for (int y = 0; y < kFieldRows; ++y) {
        for (int x = 0; x < kFieldCols; ++x) {
            if (underMiniMap(x, y))
                continue;
            const int cx = x * kCellSize + kCellSize / 2;
            const int cy = (kFieldRows - 1 - y) * kCellSize + kCellSize / 2;
            const uint32_t expected = x == lastX && y == lastY ? kPlayerColour
                                      : rows[y][x] == '#'      ? kWallColour
                                                               : kFloorColour;
            EXPECT_TRUE(near(atDesign(shot, cx, cy), expected)) << "cell " << x << ", " << y;
        }
    }
    // Three mini-map pixels per cell; the middle of a cell's six screen pixels is sampled.
    const auto miniMapCell = [&](int x, int y) {
        return shot.fromBottom(2 * (418 + 3 * x) + 3, 2 * (282 + 3 * (kFieldRows - 1 - y)) + 3);
    };
    EXPECT_TRUE(near(miniMapCell(lastX, lastY), rgba(230, 30, 30))) << "the player's dot";
    EXPECT_TRUE(near(miniMapCell(0, 0), rgba(40, 40, 60))) << "a wall";
    EXPECT_TRUE(near(miniMapCell(1, 1), rgba(200, 220, 190))) << "a floor cell";
}

// Each actor has its name tag (white) above it and its damage (red) above that, with the
// amounts the peer sent.
TEST_F(ExampleRunTest, HudStageShowsNameTagsAndTheDamageThePeerSent) {
    const std::string peer = log("peer.log");
    const std::string client = log("client.log");
    for (int actor = 1; actor <= 3; ++actor) {
        const std::string sent = "peer: -> 1004 param1 " + std::to_string(actor) + " param2 ";
        const size_t at = peer.find(sent);
        ASSERT_NE(at, std::string::npos) << peer;
        const int amount = std::atoi(peer.c_str() + at + sent.size());
        EXPECT_NE(client.find("network: actor " + std::to_string(actor) + " took " +
                              std::to_string(amount) + " damage"),
                  std::string::npos)
            << client;
    }
    const Pixels shot = screenshot("hud");
    const struct { int x, y; } actors[] = {{120, 130}, {240, 170}, {360, 130}};
    for (const auto& actor : actors) {
        EXPECT_TRUE(near(atDesign(shot, actor.x, actor.y - 4), exampledata::kHeroBodyColour))
            << "actor at " << actor.x;
        EXPECT_GT(countNear(shot, actor.x - 40, actor.y + 50, actor.x + 40, actor.y + 85,
                            rgba(255, 255, 255), 60),
                  40)
            << "name tag of the actor at " << actor.x;
        EXPECT_GT(countNear(shot, actor.x - 40, actor.y + 95, actor.x + 40, actor.y + 130,
                            rgba(255, 60, 60), 60),
                  40)
            << "damage of the actor at " << actor.x;
        EXPECT_EQ(countNear(shot, actor.x - 40, actor.y + 50, actor.x + 40, actor.y + 85,
                            rgba(255, 60, 60), 60),
                  0)
            << "the damage rose above the name tag at " << actor.x;
    }
}

// The figure (ExampleFigure.h) stands on the ground at (240, 50) at twice its size: its hips
// at 2 x 52 above that, bobbing by up to 6, its torso above them, its head on top, its legs
// below, the far leg darker than the near one, the shoes down at the ground.
TEST_F(ExampleRunTest, SpineStageShowsTheFigureWalking) {
    using namespace exampledata;
    const Pixels shot = screenshot("spine");
    constexpr int kX = 240, kGround = 50, kScale = 2;
    constexpr int kHips = kGround + kScale * kFigureHipHeight;
    constexpr int kNeck = kHips + kScale * kFigureTorsoLength;
    const auto shaded = [](uint32_t colour) {
        return rgba(static_cast<uint8_t>(channel(colour, 0) * kFigureFarShade),
                    static_cast<uint8_t>(channel(colour, 1) * kFigureFarShade),
                    static_cast<uint8_t>(channel(colour, 2) * kFigureFarShade));
    };
    const auto count = [&](int x0, int y0, int x1, int y1, uint32_t colour) {
        return countNear(shot, x0, y0, x1, y1, colour, 10);
    };
    EXPECT_GT(count(kX - 8, kHips + 12, kX + 12, kNeck - 8, kFigureShirtColour), 600) << "torso";
    EXPECT_GT(count(kX - 8, kNeck + 2, kX + 20, kNeck + 2 * kFigureHeadSize, kFigureSkinColour),
              300)
        << "face";
    EXPECT_GT(count(kX - 30, kNeck + 20, kX + 30, kNeck + 60, kFigureHairColour), 100) << "hair";
    EXPECT_GT(count(kX - 100, kGround, kX + 100, kHips, kFigureTrousersColour), 1000) << "near leg";
    // However the legs cross, some of the far one shows.
    EXPECT_GT(count(kX - 100, kGround - 10, kX + 100, kHips, shaded(kFigureTrousersColour)) +
                  count(kX - 100, kGround - 10, kX + 100, kHips, shaded(kFigureShoeColour)),
              200)
        << "far leg";
    EXPECT_GT(count(kX - 100, kGround - 10, kX + 100, kGround + 40, kFigureShoeColour), 150)
        << "shoes";
    // Up to the count of loops written at the top.
    for (uint32_t colour : {kFigureShirtColour, kFigureSkinColour, kFigureTrousersColour})
        EXPECT_EQ(count(0, kNeck + 60, 480, 285, colour) + count(0, 0, 480, kGround - 10, colour) +
                      count(0, 0, kX - 110, 285, colour) + count(kX + 110, 0, 480, 285, colour),
                  0)
            << "nothing of the figure beyond it";
}

// Where a mark of the town's rows stands: (column, row).
std::pair<int, int> townMark(char mark) {
    const auto& rows = exampledata::townRows();
    for (int y = 0; y < exampledata::kTownRows; ++y)
        for (int x = 0; x < exampledata::kTownCols; ++x)
            if (rows[y][x] == mark)
                return {x, y};
    ADD_FAILURE() << "no " << mark << " in the town";
    return {0, 0};
}

// The tile scene fetched the town's map, its mini-map picture and its three atlases into the
// writable folder.
TEST_F(ExampleRunTest, TilesStageDownloadsTheMapAndItsAtlases) {
    const std::string http = log("http.log");
    EXPECT_NE(http.find("http: requested /maps/town.map"), std::string::npos) << http;
    EXPECT_EQ(readBinaryFile(folder->path() + "cache/mod_launcher/maps/town.map"),
              exampledata::townMap().bytes());
    EXPECT_NE(http.find("http: requested /maps/town_mini.png"), std::string::npos) << http;
    EXPECT_EQ(readBinaryFile(folder->path() + "cache/mod_launcher/maps/town_mini.png"),
              testsupport::encodePng(exampledata::townMiniMap()));
    for (const auto& atlas : exampledata::townAtlases()) {
        for (const std::string extension : {".plist", ".png"}) {
            const std::string file = atlas.name() + extension;
            EXPECT_NE(http.find("http: requested /" + file), std::string::npos) << http;
            EXPECT_EQ(readBinaryFile(folder->path() + "cache/mod_launcher/" + file),
                      extension == ".plist" ? atlas.plist() : atlas.png())
                << file;
        }
    }
}

// The first goal stands beside the door: it opens there and closes behind the player at the
// second goal, before the walk to the third.
TEST_F(ExampleRunTest, TilesStageOpensTheDoorOnItsWayAndClosesItBehind) {
    const std::string client = log("client.log");
    const auto [goalX, goalY] = townMark('1');
    const auto [doorX, doorY] = townMark('D');
    ASSERT_EQ(goalX + 1, doorX);
    ASSERT_EQ(goalY, doorY);
    const std::string door = "(" + std::to_string(doorX) + ", " + std::to_string(doorY) + ")";
    const size_t opened = client.find("tiles: door at " + door + " opened");
    const size_t closed = client.find("tiles: door at " + door + " closed");
    ASSERT_NE(opened, std::string::npos) << client;
    ASSERT_NE(closed, std::string::npos) << client;
    EXPECT_LT(client.find("tiles: goal 1 reached"), opened);
    EXPECT_LT(opened, client.find("tiles: goal 2 reached"));
    EXPECT_LT(client.find("tiles: goal 2 reached"), closed);
    EXPECT_LT(closed, client.find("tiles: goal 3 reached"));
}

// The view keeps the player, at the last goal, in its middle: every cell within four columns
// and rows shows its layers' image, the wall over the background and both cells of the door
// closed again. The mini-map covers the top right corner, from (358, 270) to (478, 318): the
// map's 1920 x 768 pixels at a sixteenth, three design pixels across and two high per cell.
TEST_F(ExampleRunTest, TilesStageShowsTheTownAroundThePlayerAtTheLastGoal) {
    using namespace exampledata;
    const Pixels shot = screenshot("tiles");
    const auto underMiniMap = [](int x, int y) { return x > 356 && y > 268; };
    const auto [playerX, playerY] = townMark('3');
    EXPECT_TRUE(near(atDesign(shot, 240, 160), kPlayerColour));
    int doorCells = 0;
    for (int dy = -4; dy <= 4; ++dy) {
        for (int dx = -4; dx <= 4; ++dx) {
            const int x = playerX + dx, y = playerY + dy;
            if ((dx == 0 && dy == 0) || x < 0 || y < 0 || x >= kTownCols || y >= kTownRows)
                continue;
            const char mark = townRows()[y][x];
            doorCells += mark == 'D' ? 1 : 0;
            if (underMiniMap(240 + dx * 48, 160 - dy * 32))
                continue;
            const uint32_t expected = mark == '#'   ? kTownWallColour
                                      : mark == 'D' ? kTownDoorClosedColour
                                                    : kTownFloorColours[townFloorImage(x, y)];
            EXPECT_TRUE(near(atDesign(shot, 240 + dx * 48, 160 - dy * 32), expected))
                << "cell " << x << ", " << y;
        }
    }
    EXPECT_EQ(doorCells, 2) << "both door cells are in view";
    // The middle of each cell's six by four screen pixels.
    const Pixels miniMap = townMiniMap();
    for (int y = 0; y < kTownRows; ++y)
        for (int x = 0; x < kTownCols; ++x)
            EXPECT_TRUE(
                near(shot.at(2 * 358 + 6 * x + 3, 2 * (320 - 318) + 4 * y + 2), miniMap.at(x, y)))
                << "mini-map cell " << x << ", " << y;
}

// The chunk scene fetched the chunks of the views it passed through, the first and the last
// always, into the writable folder; the obstacle grid was fetched before the map was loaded.
TEST_F(ExampleRunTest, ChunkStageDownloadsTheChunksItShows) {
    const std::string http = log("http.log");
    EXPECT_NE(http.find("http: requested /chunks/meadow.grid"), std::string::npos) << http;
    for (int index : {1, 2, 3, 5, 6}) {
        const std::string file = "chunks/meadow/" + std::to_string(index) + ".jpg";
        EXPECT_NE(http.find("http: requested /" + file), std::string::npos) << http;
        EXPECT_EQ(readBinaryFile(folder->path() + "cache/mod_launcher/" + file),
                  exampledata::meadowChunkJpeg(index))
            << file;
    }
}

// The walk ends at map (960, 512), the middle of the view, whose left edge is at map x 720 and
// top at map y 352: chunks 2, 3, 5 and 6 meet at design (304, 160). Every design point where
// the chunk images are even shows their colour (the low-detail picture under a missing chunk
// is half as bright), the plates with the chunks' indices among them, and the grid lines run
// along the chunks' edges; the walker stands in the middle.
TEST_F(ExampleRunTest, ChunkStageShowsTheLastViewsChunksWithTheirIndicesAndEdges) {
    using namespace exampledata;
    const Pixels shot = screenshot("chunk");
    constexpr int kLeft = 720, kTop = 352;
    const auto mapX = [](int x) { return kLeft + x; };
    // Design row y (up) lies in map row 671 - y (down).
    const auto mapY = [](int y) { return kTop + 320 - 1 - y; };
    int compared = 0, mismatches = 0;
    int labelPoints[kChunkColumns * kChunkRows + 1] = {};
    for (int y = 0; y < 320; ++y) {
        for (int x = 0; x < 480; ++x) {
            if (std::abs(x - 240) < 12 && std::abs(y - 160) < 12)
                continue; // the walker
            if (!meadowFlatAround(mapX(x), mapY(y), 2, 10))
                continue;
            const uint32_t expected = meadowPixel(mapX(x), mapY(y));
            ++compared;
            if (!testsupport::nearColour(atDesign(shot, x, y), expected, 16) && ++mismatches <= 5)
                ADD_FAILURE() << "design " << x << ", " << y << ": "
                              << near(atDesign(shot, x, y), expected);
            if (expected == kMeadowLabelColour)
                ++labelPoints[mapY(y) / kChunkSize * kChunkColumns + mapX(x) / kChunkSize + 1];
        }
    }
    EXPECT_EQ(mismatches, 0) << "of " << compared;
    EXPECT_GT(compared, 80000);
    // Only the middle of a digit's stroke is even enough.
    for (int index : {2, 3, 5, 6})
        EXPECT_GT(labelPoints[index], 10) << "the plate of chunk " << index;
    // The lines, three pixels wide, along the left edge of chunks 3 and 6 and the top of 5 and 6.
    for (int y : {20, 100, 200, 300})
        EXPECT_TRUE(near(atDesign(shot, 1024 + 1 - kLeft, y), kMeadowGridLineColour, 40)) << y;
    for (int x : {20, 100, 400})
        EXPECT_TRUE(near(atDesign(shot, x, kTop + 320 - 1 - 513), kMeadowGridLineColour, 40)) << x;
    EXPECT_TRUE(near(atDesign(shot, 240, 160), kPlayerColour));
}

// Run again in a copy of the example's folder without "example_peers.json", the example runs
// what needs no peer and ends; the launch count that the first run kept in the writable folder
// is there.
TEST_F(ExampleRunTest, WithoutItsPeersItSkipsWhatNeedsThemAndKeepsItsSettings) {
    EXPECT_NE(log("client.log").find("launches recorded in the writable folder: 1"),
              std::string::npos);
    testsupport::TempDir again;
    for (const char* kept : {"mod_launcher", "cache"})
        std::filesystem::copy(folder->path() + kept, again.path() + kept,
                              std::filesystem::copy_options::recursive);
    ASSERT_TRUE(std::filesystem::remove(again.path() + "mod_launcher/example_peers.json"));
    const testsupport::ClientRun run = testsupport::runClientIn(CLIENT_BINARY, again.path());
    ASSERT_EQ(run.status, 0) << run.output;
    for (const char* skipped :
         {"stage network skipped: no game peer", "stage walk skipped: no file server",
          "stage hud skipped: no names from the game peer", "stage tiles skipped: no file server",
          "stage chunk skipped: no file server"})
        EXPECT_NE(run.output.find(skipped), std::string::npos) << skipped << "\n" << run.output;
    EXPECT_NE(run.output.find("stage spine reached"), std::string::npos);
    EXPECT_NE(run.output.find("example finished: reached spine; gave up none; skipped network, "
                              "walk, hud, tiles, chunk"),
              std::string::npos);
    EXPECT_NE(run.output.find("launches recorded in the writable folder: 2"), std::string::npos);
}

// A field map in the writable folder that does not load (an error page that came as the file)
// makes the walk stage give up and goes, so that the next run fetches it again and walks.
TEST_F(ExampleRunTest, AFieldMapThatDoesNotLoadIsFetchedAgainByTheNextRun) {
    testsupport::LoopbackHttpServer files;
    const std::filesystem::path served = folder->path() + "server";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(served)) {
        if (entry.is_regular_file())
            files.serve("/" + entry.path().lexically_relative(served).generic_string(),
                        readBinaryFile(entry.path().string()));
    }
    testsupport::TempDir again;
    std::filesystem::copy(folder->path() + "mod_launcher", again.path() + "mod_launcher",
                          std::filesystem::copy_options::recursive);
    // Nothing listens on port 1: the stages that need the game peer do without it.
    again.write("mod_launcher/example_peers.json",
                "{\"files\": \"" + files.root() +
                    "\", \"game_host\": \"127.0.0.1\", \"game_port\": 1}");
    again.write("cache/mod_launcher/maps/field.map", "<html><body>Bad Gateway</body></html>");

    const testsupport::ClientRun broken = testsupport::runClientIn(CLIENT_BINARY, again.path());
    ASSERT_EQ(broken.status, 0) << broken.output;
    EXPECT_NE(broken.output.find("stage walk gave up after 1 frames: the downloaded map " +
                                 again.path() +
                                 "cache/mod_launcher/maps/field.map does not load "
                                 "(removed: the next run fetches it again)"),
              std::string::npos)
        << broken.output;
    EXPECT_FALSE(again.exists("cache/mod_launcher/maps/field.map"));

    const testsupport::ClientRun fetched = testsupport::runClientIn(CLIENT_BINARY, again.path());
    ASSERT_EQ(fetched.status, 0) << fetched.output;
    EXPECT_NE(fetched.output.find("stage walk reached"), std::string::npos) << fetched.output;
    EXPECT_TRUE(again.read("cache/mod_launcher/maps/field.map") ==
                readBinaryFile(folder->path() + "server/maps/field.map"))
        << "the map as served";
}

struct RunnerRun {
    int status;
    std::string output;
};

// Runs tools/run_example.sh with the arguments, its output captured.
RunnerRun runRunner(const std::string& arguments) {
    testsupport::TempDir logs;
    const int status = std::system((std::string(EXAMPLE_RUNNER) + " " + arguments + " > " +
                                    logs.path() + "out 2>&1 < /dev/null")
                                       .c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, logs.read("out")};
}

TEST(ExampleRunner, ChecksItsArgumentsBeforeItTouchesAnything) {
    const struct {
        std::string arguments;
        int status;
        const char* output;
    } cases[] = {
        {"", 2, "Usage: run_example.sh <programs folder> <run folder>"},
        {"--help", 0, "Usage: run_example.sh <programs folder> <run folder>"},
        {EXAMPLE_PROGRAMS, 2, "Usage: run_example.sh"},
        {"/no/such/folder /tmp", 2, "no programs folder /no/such/folder"},
        {"/tmp /tmp", 2, "no program client in /tmp"},
        {std::string(EXAMPLE_PROGRAMS) + " " + EXAMPLE_RUNNER, 2, "is not a folder"},
    };
    for (const auto& c : cases) {
        const RunnerRun run = runRunner(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(c.output), std::string::npos) << c.arguments << "\n"
                                                                << run.output;
    }
}

// A program of the example replaced by a shell script.
void standIn(const testsupport::TempDir& programs, const std::string& name,
             const std::string& script) {
    programs.write(name, "#!/bin/sh\n" + script + "\n");
    std::filesystem::permissions(programs.path() + name, std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
}

// With stand-ins for the example's programs (peers that only say where they listen, a client
// that ends at once): the runner replaces the folders it made on an earlier run, and stops
// without removing anything when one of their names holds a folder it did not make.
TEST(ExampleRunner, RemovesOnlyTheFoldersItMade) {
    testsupport::TempDir programs;
    standIn(programs, "example_data", "mkdir -p \"$1\" \"$2\"");
    standIn(programs, "example_http", "echo http://127.0.0.1:9/ > \"$2\"; exec sleep 60");
    standIn(programs, "example_peer", "echo 9 > \"$1\"; exec sleep 60");
    standIn(programs, "client", "exit 0");

    testsupport::TempDir folder;
    ASSERT_EQ(runRunner(programs.path() + " " + folder.path()).status, 0);
    folder.write("mod_launcher/left over", "");
    folder.write("cache/kept", "");
    const RunnerRun again = runRunner(programs.path() + " " + folder.path());
    ASSERT_EQ(again.status, 0) << again.output;
    EXPECT_FALSE(folder.exists("mod_launcher/left over")) << "the folder was made afresh";
    EXPECT_TRUE(folder.exists("mod_launcher/scripts/main.lua"));
    EXPECT_TRUE(folder.exists("cache/kept")) << "the client's writable folder stays";

    testsupport::TempDir game;
    game.write("mod_launcher/scripts/main.lua", "-- the user's own");
    const RunnerRun refused = runRunner(programs.path() + " " + game.path());
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.output.find(game.path() + "mod_launcher was not made by run_example.sh"),
              std::string::npos)
        << refused.output;
    EXPECT_EQ(game.read("mod_launcher/scripts/main.lua"), "-- the user's own");
    EXPECT_FALSE(game.exists("server"));
    EXPECT_FALSE(game.exists("logs"));
}

} // namespace
