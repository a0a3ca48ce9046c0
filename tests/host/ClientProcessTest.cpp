#include "HostHarness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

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
    const std::string command = "cd " + folder.path() +
                                " && env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 " CLIENT_BINARY
                                " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr)
        output += buffer;
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(output, "main script ran\nending after 2 frames\n");
}
