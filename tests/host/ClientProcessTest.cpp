#include "ClientProcess.h"
#include "HostHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>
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
