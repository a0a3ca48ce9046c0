/*
 * Drives the Lua binding of httpDownloader inside a launched host, checking results against a
 * loopback HTTP server and a download folder under the host root. Each test runs Lua chunks
 * through the host harness, steps frames until a Lua condition holds, then checks the server's
 * request log and the files written. Lua results come back as strings, so true, nil and numbers
 * are compared as "true", "nil" and "1". The count of Lua handler ids, taken before and after a
 * call, shows whether the function references that the binding took were released.
 */
#include "FrameWait.h"
#include "HostHarness.h"
#include "LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

using namespace std::chrono_literals;
using namespace testsupport;
namespace fs = std::filesystem;

namespace {

using Values = std::vector<std::string>;

class UpdateCtlLuaTest : public ::testing::Test {
protected:
    // The main script records the type of httpDownloader before any test runs. R and D are set as
    // globals in long brackets, so path characters need no escaping, and every later chunk can use
    // them.
    UpdateCtlLuaTest() {
        host.writeLauncherFile("scripts/main.lua", "registered = type(httpDownloader)");
        host.launch();
        folder = host.root().path() + "dl/";
        fs::create_directories(folder);
        lua("R = [[" + server.root() + "]]; D = [[" + folder + "]]");
    }

    // Returns result.values even when the chunk failed, so a caller still gets a vector to
    // compare, and the failure is reported with the Lua error.
    Values lua(const std::string& chunk) {
        LuaResult result = host.runLua(chunk);
        EXPECT_TRUE(result.ok) << result.error;
        return result.values;
    }
    // Prints the chunk, not an error, when the chunk unexpectedly succeeds.
    std::string luaError(const std::string& chunk) {
        LuaResult result = host.runLua(chunk);
        EXPECT_FALSE(result.ok) << chunk;
        return result.error;
    }
    // Only a result of exactly "true" ends the wait: a merely truthy value such as 1 comes back as
    // "1" and keeps stepping.
    bool stepUntilLua(const std::string& condition) {
        return stepFramesUntil(host, [&] { return lua("return " + condition) == Values{"true"}; });
    }
    // Functions in the table of Lua handler ids.
    int handlerCount() {
        // pairs counts every key; the length operator would count only a sequence starting at 1.
        return std::stoi(lua("local n = 0; for _ in pairs(debug.getregistry()"
                             "['toluafix_refid_function_mapping']) do n = n + 1 end; return n")[0]);
    }

    HostHarness host;
    LoopbackHttpServer server;
    std::string folder;
};

TEST_F(UpdateCtlLuaTest, DownloadsWithCompletionAndQueuedProgress) {
    EXPECT_EQ(lua("return registered"), Values{"table"});
    const std::string body(64 * 1024, 'q');
    server.serve("/a/b.bin", body);
    // The C++ literal passes \0 as an escape, so Lua builds a version string with a zero byte in
    // it; the request checked below carries only "?v=7". Each setter returns d, which lets the
    // calls chain.
    lua("d = httpDownloader:new()"
        "d:SetDownloadURL(R):SetDownloadDir(D):SetResourceVer('?v=7\\0junk')"
        "steps = 0 "
        "d:SetDownloadProgress(function(bytes, total, expected)"
        "  steps = steps + 1; lastTotal = total; lastExpected = expected end)");
    // Taken after SetDownloadProgress, so the progress function's reference is already counted and
    // only the completion's reference is measured.
    const int handlersBefore = handlerCount();

    // 1 means the transfer started; done is still nil because the completion is queued for a
    // frame.
    EXPECT_EQ(lua("return d:AsyncDownloadEx('a/b.bin', function(ok) done = ok end), done"),
              (Values{"1", "nil"}));
    ASSERT_TRUE(server.waitForAnswered(1, 10s));
    // No frames are stepped during the pause, so the transfer may have finished on its own thread
    // without anything being handed to Lua.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(lua("return steps, done"), (Values{"0", "nil"}))
        << "progress and the end reach Lua only on the main thread's frames";

    ASSERT_TRUE(stepUntilLua("done ~= nil"));
    // The last progress report is waited for on its own, after done is set, rather than assumed to
    // have come with it.
    ASSERT_TRUE(stepUntilLua("lastTotal == " + std::to_string(body.size())));
    EXPECT_EQ(lua("return done, lastExpected"), (Values{"true", std::to_string(body.size())}));
    EXPECT_EQ(server.requests(), Values{"/a/b.bin?v=7"});
    EXPECT_EQ(host.root().read("dl/a/b.bin"), body);
    EXPECT_EQ(handlerCount(), handlersBefore) << "the completion's handler is released";
}

// scripts/main.lua resolves to the fixture's launcher script, so no request is made and the
// function has already run once when AsyncDownloadEx returns.
TEST_F(UpdateCtlLuaTest, ExistingFileRunsTheFunctionBeforeTheCallReturns) {
    EXPECT_EQ(lua("local d = httpDownloader:Inst()"
                  "local seen = {}"
                  "local r = d:AsyncDownloadEx('scripts/main.lua',"
                  "  function(ok) seen[#seen + 1] = tostring(ok) end, 9)"
                  "return r, seen[1], #seen, d:IsLastDownloadOK()"),
              (Values{"1", "true", "1", "true"}));
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(UpdateCtlLuaTest, RefusedRequestsNeverCallTheFunction) {
    const int handlersBefore = handlerCount();
    // An empty path, a table as the path and a path climbing out with .. each give -1 from
    // AsyncDownloadEx. AsyncDownloadEasy gives -2 for an empty URL and for a nil target.
    EXPECT_EQ(lua("local d = httpDownloader:new(); d:SetDownloadURL(R):SetDownloadDir(D)"
                  "local function f() called = true end "
                  "return d:AsyncDownloadEx('', f), d:AsyncDownloadEx({}, f, 1),"
                  "  d:AsyncDownloadEx('../up.bin', f),"
                  "  d:AsyncDownloadEasy('', D .. 'x.bin', f, 0),"
                  "  d:AsyncDownloadEasy(R .. 'x.bin', nil, f, 0)"),
              (Values{"-1", "-1", "-1", "-2", "-2"}));
    // Stepping frames gives any queued completion its chance to run before called is checked.
    stepFramesFor(host, 200ms);
    EXPECT_EQ(lua("return called"), Values{"nil"});
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(handlerCount(), handlersBefore) << "a dropped completion's handler is released";
}

TEST_F(UpdateCtlLuaTest, NonFunctionCompletionStillDownloads) {
    server.serve("/n.bin", "n");
    // 42 stands where the function would be; keep holds the downloader in a global so it stays
    // referenced during the transfer.
    EXPECT_EQ(lua("local d = httpDownloader:new(); d:SetDownloadURL(R):SetDownloadDir(D)"
                  "keep = d; return d:AsyncDownloadEx('n.bin', 42)"),
              Values{"1"});
    ASSERT_TRUE(stepFramesUntil(host, [&] { return host.root().exists("dl/n.bin"); }));
    EXPECT_EQ(host.root().read("dl/n.bin"), "n");
}

TEST_F(UpdateCtlLuaTest, EasyDownloadFetchesAgainAFileThatExists) {
    server.serve("/fresh.txt", "new");
    const std::string existing = host.writeLauncherFile("old.txt", "old");
    lua("E = [[" + existing + "]]");
    // E is the absolute path that writeLauncherFile returned; the old content is overwritten
    // although the file exists.
    EXPECT_EQ(lua("local d = httpDownloader:new(); keep = d "
                  "return d:AsyncDownloadEasy(R .. 'fresh.txt', E, function(ok) done = ok end, 0)"),
              Values{"1"});
    ASSERT_TRUE(stepUntilLua("done ~= nil"));
    EXPECT_EQ(lua("return done"), Values{"true"});
    EXPECT_EQ(host.root().read("mod_launcher/old.txt"), "new");
}

TEST_F(UpdateCtlLuaTest, NumberAsProgressFunctionTurnsReportsOff) {
    server.serve("/quiet.bin", std::string(32 * 1024, 'z'));
    lua("d = httpDownloader:new(); d:SetDownloadURL(R):SetDownloadDir(D)"
        "d:SetDownloadProgress(function() steps = true end)"
        "d:SetDownloadProgress(5)"
        "d:AsyncDownloadEx('quiet.bin', function(ok) done = ok end)");
    ASSERT_TRUE(stepUntilLua("done ~= nil"));
    // Extra frames after done let any late progress report arrive before steps is read.
    stepFramesFor(host, 100ms);
    EXPECT_EQ(lua("return done, steps"), (Values{"true", "nil"}));
}

TEST_F(UpdateCtlLuaTest, NewDownloaderStateAndChainedSetters) {
    // A new downloader reports curl code 0 and HTTP 200 before any transfer. Each setter,
    // CleanupAllDownload and reset return the same object, and SetResourceVer accepts a table
    // without raising.
    EXPECT_EQ(lua("local d = httpDownloader:new()"
                  "return d:IsLastDownloadOK(), d:GetLastCurlCode(), d:GetLastHttpCode(),"
                  "  d:IsEnableDownaload(), d:EnableDownload(false):IsEnableDownaload(),"
                  "  d:SetTimeOut(5):SetSpeedLimit(1):CleanupAllDownload():reset(1, 2) == d,"
                  "  d:SetResourceVer({}) == d"),
              (Values{"true", "0", "200", "true", "false", "true", "true"}));
}

TEST_F(UpdateCtlLuaTest, DestroyTakesNilNewAndSharedDownloaders) {
    // nil gives false, while a new downloader and the shared one give true.
    EXPECT_EQ(lua("return httpDownloader:Destroy(nil)"), Values{"false"});
    EXPECT_EQ(lua("local d = httpDownloader:new(); return httpDownloader:Destroy(d)"),
              Values{"true"});
    // The collector must not destroy it a second time.
    lua("collectgarbage('collect'); collectgarbage('collect')");
    // Destroying the shared downloader succeeds, and the next Inst() still answers, with HTTP code
    // 200.
    EXPECT_EQ(lua("return httpDownloader:Destroy(httpDownloader:Inst()),"
                  "  httpDownloader:Inst():GetLastHttpCode()"),
              (Values{"true", "200"}));
}

// Each downloader holds sockets, and once it has transferred a thread, that the collector does
// not see: scripts that make a downloader per file and drop it must not run the process out of
// descriptors.
TEST_F(UpdateCtlLuaTest, DroppedDownloadersAreCollectedBeforeTheirSocketsPileUp) {
    server.serve("/f.txt", "f");
    const auto openDescriptors = [] {
        // The directory iterator's own descriptor is open during both readings, so it cancels out
        // of the difference.
        return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
    };
    lua("dropped = 0");
    const auto before = openDescriptors();
    // Each round waits for its completion before the next starts, so at most one transfer runs at
    // a time and descriptors pile up only if dropped downloaders are never reclaimed.
    for (int round = 1; round <= 100; ++round) {
        lua("httpDownloader:new():AsyncDownloadEasy(R .. 'f.txt', D .. 'f.txt', "
            "function() dropped = dropped + 1 end, 0)");
        ASSERT_TRUE(stepUntilLua("dropped == " + std::to_string(round)));
    }
    // Fewer than 100 new descriptors after 100 rounds shows that not every dropped downloader kept
    // its sockets.
    EXPECT_LT(openDescriptors() - before, 100);
}

// A destroyed downloader's handle reaches nothing: its methods and a second Destroy raise errors
// instead of using or freeing the object again, and the shared one comes back fresh.
TEST_F(UpdateCtlLuaTest, HandlesOfADestroyedDownloaderReachNothing) {
    lua("d = httpDownloader:new(); shared = httpDownloader:Inst(); shared:SetTimeOut(7)"
        "httpDownloader:Destroy(d); httpDownloader:Destroy(shared)");
    // Method calls on a destroyed handle fail with this prefix plus the method name; a second
    // Destroy fails with the invalid-arguments message instead.
    const std::string cobj = "invalid 'cobj' in function 'lua_mmorpg_update_ctl_httpDownloader_";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"d:SetTimeOut(3)", cobj + "SetTimeOut'"},
        {"d:AsyncDownloadEx('a/b.bin', function() end)", cobj + "AsyncDownloadEx'"},
        {"shared:GetLastHttpCode()", cobj + "GetLastHttpCode'"},
        {"httpDownloader:Destroy(d)",
         "invalid arguments in function 'lua_mmorpg_update_ctl_httpDownloader_Destroy'"},
        {"httpDownloader:Destroy(shared)",
         "invalid arguments in function 'lua_mmorpg_update_ctl_httpDownloader_Destroy'"},
    };
    for (const auto& [chunk, message] : cases)
        EXPECT_NE(luaError(chunk).find(message), std::string::npos) << chunk;
    // Collecting after Destroy shows that the collector leaves the destroyed objects alone.
    lua("collectgarbage('collect'); collectgarbage('collect')");
    // rawequal compares identity without any __eq metamethod: Inst() now returns a different
    // object, and the settings made earlier do not carry over.
    EXPECT_EQ(lua("return rawequal(httpDownloader:Inst(), shared), "
                  "httpDownloader:Inst():GetLastHttpCode()"),
              (Values{"false", "200"}));
}

TEST_F(UpdateCtlLuaTest, WrongCountsAndArgumentsRaiseTheCommonErrors) {
    lua("d = httpDownloader:new()");
    const std::string invalid =
        "invalid arguments in function 'lua_mmorpg_update_ctl_httpDownloader_";
    // The spacing around the newline differs between messages (" \n" against "\n ") and is matched
    // exactly. Destroy called with a dot gets no class argument, so its count comes out as -1.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"httpDownloader:new(1)",
         "httpDownloader:httpDownloader has wrong number of arguments: 1, was expecting 0 \n"},
        {"httpDownloader:Inst(1)",
         "httpDownloader:Inst has wrong number of arguments: 1, was expecting 0\n "},
        {"httpDownloader.Destroy()",
         "httpDownloader:Destroy has wrong number of arguments: -1, was expecting 1\n "},
        {"d:AsyncDownloadEx('a')",
         "httpDownloader:AsyncDownloadEx has wrong number of arguments: 1, was expecting 2 \n"},
        {"d:AsyncDownloadEx('a', nil, 1, 2)",
         "httpDownloader:AsyncDownloadEx has wrong number of arguments: 4, was expecting 2 \n"},
        {"d:AsyncDownloadEasy('a', 'b', nil)",
         "httpDownloader:AsyncDownloadEasy has wrong number of arguments: 3, was expecting 4 \n"},
        {"d:GetLastCurlCode(1)",
         "httpDownloader:GetLastCurlCode has wrong number of arguments: 1, was expecting 0 \n"},
        {"d:SetDownloadProgress()",
         "httpDownloader:SetDownloadProgress has wrong number of arguments: 0, was expecting 1 \n"},
        {"d:SetDownloadDir({})", invalid + "SetDownloadDir'"},
        {"d:SetDownloadURL({})", invalid + "SetDownloadURL'"},
        {"d:EnableDownload('yes')", invalid + "EnableDownload'"},
        {"d:SetTimeOut('soon')", invalid + "SetTimeOut'"},
        {"d:SetSpeedLimit({})", invalid + "SetSpeedLimit'"},
        {"httpDownloader:Destroy(5)", invalid + "Destroy'"},
    };
    for (const auto& [chunk, message] : cases) {
        // After the position of the calling line.
        const std::string error = luaError(chunk);
        EXPECT_EQ(error.substr(error.find(": ") + 2), message) << chunk;
    }
}

} // namespace
