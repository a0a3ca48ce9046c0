#include "ClientProcess.h"
#include "HostHarness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <iterator>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using testing::HasSubstr;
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

// Headless nothing else could end the client: a main script that cannot run ends it with 1, and
// the log says why (a syntax error with the file and the line).
TEST(ClientProcess, AMainScriptThatCannotRunEndsAHeadlessClientWithOne) {
    struct Case {
        const char* name;
        const char* script; // null: no main script at all
        std::vector<std::string> logged;
    };
    testsupport::TempDir missing;
    testsupport::TempDir syntax;
    testsupport::TempDir raising;
    const Case cases[] = {
        {"missing",
         nullptr,
         {"looked for scripts/main.lua (then .luac, then no extension) in " + missing.path() +
              "cache/mod_launcher/ and " + missing.path() + "mod_launcher/ (resource root " +
              missing.path() + ")",
          "scripts/main.lua is missing"}},
        {"syntax error",
         "local ok = 1\nlocal = 2\n",
         {"load \"" + syntax.path() + "mod_launcher/scripts/main.lua\": ",
          "]:2: '<name>' expected near '='", "scripts/main.lua did not load"}},
        {"raises",
         "local ok = 1\nerror('main failed')\n",
         {"]:2: main failed", "scripts/main.lua raised an error"}},
    };
    const testsupport::TempDir* folders[] = {&missing, &syntax, &raising};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        if (c.script != nullptr)
            folders[i]->write("mod_launcher/scripts/main.lua", c.script);
        testsupport::ClientProcess client(CLIENT_BINARY, folders[i]->path());
        ASSERT_TRUE(client.waitForExit(60s));
        EXPECT_EQ(client.status(), 1);
        for (const std::string& text : c.logged)
            EXPECT_THAT(client.errors(), HasSubstr(text));
        EXPECT_THAT(client.errors(), HasSubstr("the client ends with exit status 1"));
    }
}

// A display that is named but does not open (a stale DISPLAY, say) gives no window: the log says
// so, and the client runs headless, so a main script that fails ends it.
TEST(ClientProcess, ADisplayThatDoesNotOpenIsLoggedAndTheClientRunsHeadless) {
    testsupport::TempDir folder;
    folder.write("mod_launcher/scripts/main.lua", "error('main failed')\n");
    testsupport::ClientProcess client(CLIENT_BINARY, folder.path(),
                                      {"DISPLAY=:9999", "WAYLAND_DISPLAY=no-such-display"});
    ASSERT_TRUE(client.waitForExit(60s));
    EXPECT_THAT(client.errors(),
                HasSubstr("No window (DISPLAY=:9999, WAYLAND_DISPLAY=no-such-display does not "
                          "open): drawing offscreen"));
    EXPECT_EQ(client.status(), 1);
}

// Standard output is a pipe here: each line arrives while the client still runs, not when it
// ends.
TEST(ClientProcess, StandardOutputArrivesLineByLine) {
    testsupport::TempDir folder;
    folder.write("mod_launcher/scripts/main.lua", R"(
        io.write("first line\n")
        io.write("second ")
        io.write("line\n")
    )");
    testsupport::ClientProcess client(CLIENT_BINARY, folder.path());
    EXPECT_TRUE(client.waitForLine("second line", 60s));
    EXPECT_EQ(client.output(), "first line\nsecond line\n");
}

// A reader that goes away (the client piped into a program that ended) does not end the client:
// its writes fail and the scripts go on to end it themselves.
TEST(ClientProcess, StandardOutputWithoutAReaderDoesNotEndTheClient) {
    testsupport::TempDir folder;
    folder.write("mod_launcher/scripts/main.lua", R"(
        io.write("ready\n")
        local director = cc.Director:getInstance()
        director:getScheduler():scheduleScriptFunc(function()
            local gone = io.open("reader_gone")
            if not gone then return end
            gone:close()
            for i = 1, 1000 do io.write("line ", i, "\n") end
            io.stderr:write("went on writing\n")
            director:endToLua()
        end, 0, false)
    )");
    testsupport::ClientProcess client(CLIENT_BINARY, folder.path());
    ASSERT_TRUE(client.waitForLine("ready", 60s));
    client.closeOutput();
    folder.write("reader_gone", "");
    ASSERT_TRUE(client.waitForExit(60s));
    EXPECT_EQ(client.status(), 0);
    EXPECT_THAT(client.errors(), HasSubstr("went on writing"));
}
