// The bundled example, run headless as ./run.sh runs it, with its HTTP file server and game
// peer: every stage is reached, the peers saw the traffic, and each stage's screenshot shows the
// colours that the example's data and scripts put at known places.
#include "Fonts.h"
#include "HostHarness.h"
#include "Images.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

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

::testing::AssertionResult near(uint32_t actual, uint32_t expected, int tolerance = 12) {
    for (int c = 0; c < 3; ++c) {
        if (std::abs(channel(actual, c) - channel(expected, c)) > tolerance)
            return ::testing::AssertionFailure()
                   << "rgb " << int(channel(actual, 0)) << "," << int(channel(actual, 1)) << ","
                   << int(channel(actual, 2)) << " instead of " << int(channel(expected, 0)) << ","
                   << int(channel(expected, 1)) << "," << int(channel(expected, 2));
    }
    return ::testing::AssertionSuccess();
}

TEST_F(ExampleRunTest, EveryStageIsReachedAndTheExampleEndsItself) {
    const std::string client = log("client.log");
    for (const char* stage : {"network", "floor"}) {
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

// Without its peers the example still runs what needs none and ends; what it keeps in the
// writable folder is there again at the next run.
TEST(ExampleWithoutPeers, SkipsTheNetworkStageAndKeepsItsSettings) {
    testsupport::TempDir folder;
    std::filesystem::copy(EXAMPLES_FOLDER "/mod_launcher", folder.path() + "mod_launcher",
                          std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(folder.path() + "mod_launcher/art");
    ASSERT_EQ(std::system((EXAMPLE_ART_TOOL " " + folder.path() + "mod_launcher/art").c_str()), 0);
    const std::string run = "cd " + folder.path() +
                            " && env -u DISPLAY -u WAYLAND_DISPLAY timeout 300 " CLIENT_BINARY
                            " > out.log 2>&1";
    ASSERT_EQ(std::system(run.c_str()), 0) << folder.read("out.log");
    const std::string first = folder.read("out.log");
    EXPECT_NE(first.find("stage network skipped: no game peer"), std::string::npos) << first;
    EXPECT_NE(first.find("example finished: every stage ran"), std::string::npos) << first;
    EXPECT_NE(first.find("launches recorded in the writable folder: 1"), std::string::npos);
    ASSERT_EQ(std::system(run.c_str()), 0) << folder.read("out.log");
    EXPECT_NE(folder.read("out.log").find("launches recorded in the writable folder: 2"),
              std::string::npos);
}

} // namespace
