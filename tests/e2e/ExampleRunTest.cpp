// The bundled example, run headless as ./run.sh runs it, with its HTTP file server and game
// peer: every stage is reached, the peers saw the traffic, and each stage's screenshot shows the
// colours that the example's data and scripts put at known places.
#include "ChunkMaps.h"
#include "ClientProcess.h"
#include "ExampleData.h"
#include "Fonts.h"
#include "HostHarness.h"
#include "Images.h"

#include <gtest/gtest.h>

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
    EXPECT_NE(client.find("example finished: every stage ran"), std::string::npos) << client;
}

TEST_F(ExampleRunTest, FramesGoBothWaysWithThePeer) {
    const std::string peer = log("peer.log");
    EXPECT_NE(peer.find("peer: hello from Wanderer"), std::string::npos) << peer;
    // The welcome's body went out compressed and reached the scripts decoded.
    EXPECT_NE(peer.find("peer: -> 1002 param1 0 param2 0 compressed 1"), std::string::npos) << peer;
    EXPECT_NE(log("client.log").find("network: welcome with 3 names: Ayla,Borin,Cato"),
              std::string::npos);
    EXPECT_NE(peer.find("peer: heartbeat"), std::string::npos) << peer;
}

TEST_F(ExampleRunTest, NetworkStageShowsABarPerNameReceived) {
    const Pixels shot = screenshot("network");
    ASSERT_EQ(shot.width, 960);
    ASSERT_EQ(shot.height, 640);
    const uint32_t bar = rgba(51, 204, 77);
    for (int name = 1; name <= 3; ++name)
        EXPECT_TRUE(near(atDesign(shot, 240, 250 - name * 40), bar)) << "bar " << name;
    EXPECT_TRUE(near(atDesign(shot, 240, 250 - 4 * 40), rgba(0, 0, 0))) << "no fourth bar";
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

// The sample skeleton's body is painted blue and its hand red and green (SkeletonWriter.h);
// it stands at (240, 80) at twice its size, its body upright from 20 to 100 above that.
TEST_F(ExampleRunTest, SpineStageShowsTheSkeletonsRegions) {
    const Pixels shot = screenshot("spine");
    EXPECT_TRUE(near(atDesign(shot, 240, 140), rgba(0, 0, 255)));
    EXPECT_GT(countNear(shot, 200, 150, 280, 200, rgba(255, 0, 0), 20), 50);
    EXPECT_GT(countNear(shot, 200, 150, 280, 200, rgba(0, 255, 0), 20), 50);
    EXPECT_EQ(countNear(shot, 0, 0, 480, 60, rgba(0, 0, 255), 20), 0) << "nothing below";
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
    for (int index : {1, 5, 6}) {
        const std::string file = "chunks/meadow/" + std::to_string(index) + ".jpg";
        EXPECT_NE(http.find("http: requested /" + file), std::string::npos) << http;
        EXPECT_EQ(readBinaryFile(folder->path() + "cache/mod_launcher/" + file),
                  testsupport::chunkJpeg(index))
            << file;
    }
}

// The walk ends with the view's left edge at map x 720 and its top at 580: chunk 5 (columns
// 512 to 1023 of the map) fills the screen up to design x 304, chunk 6 the rest; the walker
// stands in the middle.
TEST_F(ExampleRunTest, ChunkStageShowsTheLastViewsChunks) {
    const Pixels shot = screenshot("chunk");
    EXPECT_TRUE(near(atDesign(shot, 150, 160), testsupport::chunkColour(5)));
    EXPECT_TRUE(near(atDesign(shot, 300, 60), testsupport::chunkColour(5)));
    EXPECT_TRUE(near(atDesign(shot, 308, 60), testsupport::chunkColour(6)));
    EXPECT_TRUE(near(atDesign(shot, 400, 300), testsupport::chunkColour(6)));
    EXPECT_TRUE(near(atDesign(shot, 240, 160), exampledata::kPlayerColour));
}

// Without its peers the example still runs what needs none and ends; what it keeps in the
// writable folder is there again at the next run.
TEST(ExampleWithoutPeers, SkipsTheNetworkStageAndKeepsItsSettings) {
    testsupport::TempDir folder;
    std::filesystem::copy(EXAMPLES_FOLDER "/mod_launcher", folder.path() + "mod_launcher",
                          std::filesystem::copy_options::recursive);
    ASSERT_EQ(std::system((EXAMPLE_DATA_TOOL " " + folder.path() + "mod_launcher " + folder.path() +
                           "server")
                              .c_str()),
              0);
    const testsupport::ClientRun first = testsupport::runClientIn(CLIENT_BINARY, folder.path());
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_NE(first.output.find("stage network skipped: no game peer"), std::string::npos)
        << first.output;
    EXPECT_NE(first.output.find("stage walk skipped: no file server"), std::string::npos);
    EXPECT_NE(first.output.find("stage hud skipped: no names from the game peer"),
              std::string::npos);
    EXPECT_NE(first.output.find("stage spine reached"), std::string::npos);
    EXPECT_NE(first.output.find("stage tiles skipped: no file server"), std::string::npos);
    EXPECT_NE(first.output.find("stage chunk skipped: no file server"), std::string::npos);
    EXPECT_NE(first.output.find("example finished: every stage ran"), std::string::npos);
    EXPECT_NE(first.output.find("launches recorded in the writable folder: 1"), std::string::npos);
    const testsupport::ClientRun second = testsupport::runClientIn(CLIENT_BINARY, folder.path());
    ASSERT_EQ(second.status, 0) << second.output;
    EXPECT_NE(second.output.find("launches recorded in the writable folder: 2"), std::string::npos);
}

} // namespace
