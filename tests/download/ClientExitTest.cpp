#include "ClientProcess.h"
#include "HostHarness.h"
#include "LoopbackHttpServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

// The shared downloader is never destroyed; a normal exit still cancels its transfer, calls no
// completion, and removes the temporary file.
TEST(ClientExit, CancelsTransfersAndRemovesTheirTemporaryFiles) {
    testsupport::LoopbackHttpServer server;
    server.serveEndless("/endless.bin", -1, 1024, 10ms);
    testsupport::TempDir folder;
    folder.write("mod_launcher/scripts/main.lua", R"(
        local lfs = require("lfs")
        local downloader = httpDownloader:Inst()
        downloader:SetDownloadURL(")" + server.root() +
                                                      R"(")
        downloader:AsyncDownloadEx("endless.bin", function() io.write("completion ran\n") end)
        local director = cc.Director:getInstance()
        local ending = false
        director:getScheduler():scheduleScriptFunc(function()
            local size = lfs.attributes("cache/endless.bin.tmp", "size")
            if not ending and size ~= nil and size > 0 then
                ending = true
                io.write("transfer under way\n")
                director:endToLua()
            end
        end, 0, false)
    )");
    const testsupport::ClientRun run = testsupport::runClientIn(CLIENT_BINARY, folder.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "transfer under way\n");
    EXPECT_FALSE(folder.exists("cache/endless.bin.tmp"));
    EXPECT_FALSE(folder.exists("cache/endless.bin"));
}
