#include "ClientProcess.h"
#include "HostHarness.h"
#include "LoopbackHttpServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>

using namespace std::chrono_literals;
using testing::HasSubstr;

namespace {
// A main script that starts an endless transfer and says so on standard output once its
// temporary file has bytes; extra is appended.
std::string transferScript(const testsupport::LoopbackHttpServer& server,
                           const std::string& extra) {
    return R"(
        local lfs = require("lfs")
        local downloader = httpDownloader:Inst()
        downloader:SetDownloadURL(")" +
           server.root() + R"(")
        downloader:AsyncDownloadEx("endless.bin", function() io.write("completion ran\n") end)
        local director = cc.Director:getInstance()
        local told = false
        director:getScheduler():scheduleScriptFunc(function()
            local size = lfs.attributes("cache/endless.bin.tmp", "size")
            if not told and size ~= nil and size > 0 then
                told = true
                io.write("transfer under way\n")
            end
        end, 0, false)
    )" + extra;
}

// An exit that the signal started takes well under a second; the limit only allows for a loaded
// machine, where a process may wait seconds for its turn. A client that ignores the signal never
// ends at all.
constexpr auto kExitLimit = 30s;

// A scene that is drawn every frame, so that the GL context exists.
const char kDrawnScene[] = R"(
    local scene = cc.Scene:create()
    local line = cc.DrawNode:create()
    line:drawSegment({x = 0, y = 0}, {x = 200, y = 100}, 3, {r = 1, g = 1, b = 1, a = 1})
    scene:addChild(line)
    director:runWithScene(scene)
)";
} // namespace

// The shared downloader is never destroyed; a normal exit still cancels its transfer, calls no
// completion, and removes the temporary file.
TEST(ClientExit, CancelsTransfersAndRemovesTheirTemporaryFiles) {
    testsupport::LoopbackHttpServer server;
    server.serveEndless("/endless.bin", -1, 1024, 10ms);
    testsupport::TempDir folder;
    folder.write("mod_launcher/scripts/main.lua", transferScript(server, R"(
        director:getScheduler():scheduleScriptFunc(function()
            if told then director:endToLua() end
        end, 0, false)
    )"));
    const testsupport::ClientRun run = testsupport::runClientIn(CLIENT_BINARY, folder.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "transfer under way\n");
    EXPECT_FALSE(folder.exists("cache/endless.bin.tmp"));
    EXPECT_FALSE(folder.exists("cache/endless.bin"));
}

// Ctrl-C or `timeout` on a headless client that draws for ever takes the same exit as a closed
// window: status 0, the transfer cancelled without its completion, its temporary file gone.
TEST(ClientExit, SigtermAndSigintEndAHeadlessClientThroughTheNormalExit) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        testsupport::LoopbackHttpServer server;
        server.serveEndless("/endless.bin", -1, 1024, 10ms);
        testsupport::TempDir folder;
        folder.write("mod_launcher/scripts/main.lua", transferScript(server, kDrawnScene));
        testsupport::ClientProcess client(CLIENT_BINARY, folder.path());
        ASSERT_TRUE(client.waitForLine("transfer under way", 60s)) << client.errors();
        client.sendSignal(signal);
        ASSERT_TRUE(client.waitForExit(kExitLimit)) << "still running after the signal";
        EXPECT_EQ(client.status(), 0);
        EXPECT_EQ(client.output(), "transfer under way\n");
        EXPECT_THAT(client.errors(), HasSubstr("GL: "));
        EXPECT_FALSE(folder.exists("cache/endless.bin.tmp"));
        EXPECT_FALSE(folder.exists("cache/endless.bin"));
    }
}

// An exit that hangs (here a destruction handler that never returns) ends at once on a second
// signal.
TEST(ClientExit, ASecondSignalEndsAHangingExitAtOnce) {
    testsupport::TempDir folder;
    folder.write("mod_launcher/scripts/main.lua", std::string(R"(
        local director = cc.Director:getInstance()
    )") + kDrawnScene + R"(
        local stuck = LuaSprite:create()
        stuck:RegisterLuaHandler(function()
            io.write("exit hangs\n")
            while true do end
        end)
        scene:addChild(stuck)
        io.write("drawing\n")
    )");
    testsupport::ClientProcess client(CLIENT_BINARY, folder.path());
    ASSERT_TRUE(client.waitForLine("drawing", 60s)) << client.errors();
    client.sendSignal(SIGTERM);
    ASSERT_TRUE(client.waitForLine("exit hangs", 60s)) << client.errors();
    client.sendSignal(SIGTERM);
    ASSERT_TRUE(client.waitForExit(kExitLimit)) << "still running after the second signal";
    EXPECT_EQ(client.status(), -1);
}
