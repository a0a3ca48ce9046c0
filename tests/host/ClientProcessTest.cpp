#include "ClientProcess.h"
#include "HostHarness.h"
#include "Images.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using testsupport::ClientRun;
using testsupport::runClientIn;

TEST(ClientProcess, RunsTheMainScriptHeadlessAndExitsWithZero) {
    testsupport::TempDir folder;
    folder.write("mod_launcher/scripts/main.lua", R"(
        io.write("main script ran\n")
        local director = cc.Director:getInstance()
        local frames = 0
        director:getScheduler():scheduleScriptFunc(function()
            frames = frames + 1
            if frames == 2 then
                io.write("ending after ", frames, " frames\n")
                director:endToLua()
            end
        end, 0, false)
    )");
    const ClientRun run = runClientIn(CLIENT_BINARY, folder.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "main script ran\nending after 2 frames\n");
}

TEST(ClientProcess, RunsTheBundledExample) {
    testsupport::TempDir folder;
    // The example's game data only: nothing that an earlier run may have left beside it.
    std::filesystem::copy(EXAMPLES_FOLDER "/mod_launcher", folder.path() + "mod_launcher",
                          std::filesystem::copy_options::recursive);
    // Its pictures, drawn as ./run.sh draws them.
    std::filesystem::create_directories(folder.path() + "mod_launcher/art");
    ASSERT_EQ(std::system((EXAMPLE_ART_TOOL " " + folder.path() + "mod_launcher/art").c_str()), 0);
    const ClientRun run = runClientIn(CLIENT_BINARY, folder.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_THAT(run.output, testing::HasSubstr("path of 15 cells around the wall"));
    EXPECT_THAT(run.output,
                testing::HasSubstr("screenshot written to " + folder.path() + "cache/example.png"));
    const testsupport::Pixels shot = testsupport::decodeImage(folder.read("cache/example.png"));
    EXPECT_EQ(shot.width, 960);
    EXPECT_EQ(shot.height, 640);
    EXPECT_THAT(run.output, testing::HasSubstr("launches recorded in the writable folder: 1"));
    EXPECT_EQ(runClientIn(CLIENT_BINARY, folder.path()).status, 0);
    EXPECT_THAT(runClientIn(CLIENT_BINARY, folder.path()).output,
                testing::HasSubstr("launches recorded in the writable folder: 3"));
}
