/*
 * Tests the Lua bindings of the asset updater against a loopback HTTP server. Each test starts
 * with a 1.0 manifest written under the harness root and a 2.0 package served over HTTP, then
 * drives the updater through Lua chunks. A Lua listener records the updater's events in EVENTS,
 * and the tests step frames until a Lua condition holds, because events only arrive as frames run.
 * The tests cover default and explicit create parameters, argument-count and type errors, the
 * interrupt and manual-update flags, the total byte count, version suffixes on requests, and what
 * happens after the Lua stack is reset.
 */
#include "CCLuaEngine.h"
#include "FrameWait.h"
#include "HostHarness.h"
#include "LoopbackHttpServer.h"
#include "UpdatePackage.h"

#include <gtest/gtest.h>

using testsupport::HostHarness;
using testsupport::LoopbackHttpServer;
using testsupport::UpdatePackage;
using Values = std::vector<std::string>;

namespace {

// The scripts' view of the updater: version 1 installed, version 2 on the server.
class AssetsManagerExLuaTest : public testing::Test {
protected:
    // The members host, server and next are already built when this body runs, so server.root() is
    // valid here. Only next is served; the installed package exists only as the bundle manifest
    // written below.
    AssetsManagerExLuaTest() {
        UpdatePackage installed("1.0");
        installed.file("a.txt", "old a");
        next.file("a.txt", "new a").serveOn(server);
        // Points the installed manifest's package, remote manifest and version addresses at the
        // server, so a check fetches version.manifest and then project.manifest from it.
        installed.urls(server.root() + "pkg/", server.root() + "project.manifest",
                       server.root() + "version.manifest");
        host.root().write("bundle/project.manifest", installed.manifest());
        // The paths are wrapped in Lua long brackets, so backslashes or quotes in the host path
        // are not read as escapes. STORAGE ends in "update/", which the temp-directory cases below
        // build on.
        lua("BUNDLE = [[" + host.root().path() + "bundle/project.manifest]]; STORAGE = [[" +
            host.root().path() + "update/]]");
        // Records every event of an updater in EVENTS as "code:asset".
        lua(R"(
            EVENTS = {}
            function listen(am)
                local listener = cc.EventListenerAssetsManagerEx:create(am, function(event)
                    EVENTS[#EVENTS + 1] = event:getEventCode() .. ":" .. event:getAssetId()
                end)
                cc.Director:getInstance():getEventDispatcher()
                    :addEventListenerWithFixedPriority(listener, 1)
                return listener
            end
            function seen(code)
                for _, e in ipairs(EVENTS) do
                    if e:match("^" .. code .. ":") then return true end
                end
                return false
            end)");
    }

    // Returns each value the chunk returns, converted to a string.
    Values lua(const std::string& chunk) { return host.runLuaValues(chunk); }

    // Expects the chunk to fail and hands back its error text for substring checks.
    std::string luaError(const std::string& chunk) {
        auto result = host.runLua(chunk);
        EXPECT_FALSE(result.ok) << chunk;
        return result.error;
    }

    // Only a Lua true becomes "true". False, nil or an error keeps stepping until stepFramesUntil
    // gives up and returns false.
    bool stepUntilLua(const std::string& condition) {
        return testsupport::stepFramesUntil(
            host, [&] { return lua("return " + condition) == Values{"true"}; });
    }

    HostHarness host;
    LoopbackHttpServer server;
    UpdatePackage next{"2.0"};
};

// Event codes, in the order of EventAssetsManagerEx::EventCode.
constexpr int kNewVersionFound = 3;
constexpr int kUpdateFinished = 8;

TEST_F(AssetsManagerExLuaTest, CreateFillsTheParametersNotGivenWithTheirDefaults) {
    struct Case {
        const char* arguments;
        const char* tempManifest;
    };
    // The fourth argument names the temp manifest file, and the fifth is appended to the storage
    // directory name. For example, "update/" with ".partial" gives "update.partial/mine.temp".
    // Without these arguments the result is "update_temp/project.manifest.temp".
    for (const Case& c : {
             Case{"BUNDLE, STORAGE, false", "update_temp/project.manifest.temp"},
             Case{"BUNDLE, STORAGE, false, 'mine.temp'", "update_temp/mine.temp"},
             Case{"BUNDLE, STORAGE, false, 'mine.temp', '.partial'", "update.partial/mine.temp"},
         }) {
        SCOPED_TRACE(c.arguments);
        lua(std::string("AM = cc.AssetsManagerEx:create(") + c.arguments +
            "); AM:retain(); listen(AM); AM:checkUpdate()");
        ASSERT_TRUE(stepUntilLua("seen(" + std::to_string(kNewVersionFound) + ")"));
        EXPECT_TRUE(host.root().exists(c.tempManifest));
        // Releases the updater and clears EVENTS so the next case's seen() cannot match an event
        // from an earlier case.
        lua("AM:release(); EVENTS = {}");
    }

    // Eight parameters: the last three replace the manifest's addresses.
    LoopbackHttpServer other;
    next.serveOn(other);
    lua("AM = cc.AssetsManagerEx:create(BUNDLE, STORAGE, false, 'm.temp', '_t', [[" + other.root() +
        "pkg/]], [[" + other.root() + "project.manifest]], [[" + other.root() +
        "version.manifest]]); AM:retain(); listen(AM); AM:update()");
    ASSERT_TRUE(stepUntilLua("seen(" + std::to_string(kUpdateFinished) + ")"));
    // Only the addresses on other are requested, in version, manifest, package order, so the last
    // three arguments took precedence over the bundle manifest.
    EXPECT_EQ(other.requests(), (Values{"/version.manifest", "/project.manifest", "/pkg/a.txt"}));
    EXPECT_EQ(lua("local v = AM:getLocalManifest(); return tolua.type(v), v:getVersion()"),
              (Values{"cc.Manifest", "2.0"}));
}

TEST_F(AssetsManagerExLuaTest, ConstructorAndCreateCheckTheirCountsAndArguments) {
    EXPECT_EQ(lua("local am = cc.AssetsManagerEx:new(BUNDLE, STORAGE, true); "
                  "return tolua.type(am), am:getStoragePath() == STORAGE"),
              (Values{"cc.AssetsManagerEx", "true"}));
    struct Case {
        const char* chunk;
        const char* error;
    };
    // The create calls with six and seven arguments fail, while the previous test shows that four,
    // five and eight arguments are accepted.
    for (const Case& c : {
             Case{"cc.AssetsManagerEx:create(BUNDLE, STORAGE, true, 'a', 'b', 'c')",
                  "cc.AssetsManagerEx:create has wrong number of arguments: 6, was expecting 3\n "},
             Case{"cc.AssetsManagerEx:create(BUNDLE, STORAGE, true, 'a', 'b', 'c', 'd')",
                  "cc.AssetsManagerEx:create has wrong number of arguments: 7, was expecting 3\n "},
             Case{"cc.AssetsManagerEx:new(BUNDLE, STORAGE)",
                  "cc.AssetsManagerEx:AssetsManagerEx has wrong number of arguments: 2, was "
                  "expecting 3 \n"},
             Case{"cc.AssetsManagerEx:new(BUNDLE, STORAGE, true, 'x')",
                  "cc.AssetsManagerEx:AssetsManagerEx has wrong number of arguments: 4, was "
                  "expecting 3 \n"},
             Case{"cc.AssetsManagerEx:new(BUNDLE, {}, true)",
                  "invalid arguments in function "
                  "'lua_cocos2dx_extension_AssetsManagerEx_constructor'"},
             Case{"cc.AssetsManagerEx:create(BUNDLE, STORAGE, 'yes')",
                  "invalid arguments in function 'lua_cocos2dx_extension_AssetsManagerEx_create'"},
         }) {
        // The check is a substring match, so any text around the expected message is ignored.
        EXPECT_NE(luaError(c.chunk).find(c.error), std::string::npos) << c.chunk;
    }
}

TEST_F(AssetsManagerExLuaTest, TheAddedMethodsReadAndWriteTheirFlags) {
    lua("AM = cc.AssetsManagerEx:create(BUNDLE, STORAGE, true); AM:retain()");
    // Each setInterruptFlag call returns the updater itself, which the r == AM comparisons
    // confirm.
    EXPECT_EQ(lua("local a = AM:isInterrupted(); local r = AM:setInterruptFlag(true); "
                  "return a, AM:isInterrupted(), r == AM, AM:setInterruptFlag(false) == AM, "
                  "AM:isInterrupted()"),
              (Values{"false", "true", "true", "true", "false"}));

    // setManualUpdate takes a number; the case below shows that a boolean is rejected.
    lua("AM:setManualUpdate(1); listen(AM); AM:update()");
    ASSERT_TRUE(stepUntilLua("seen(" + std::to_string(kNewVersionFound) + ")"));
    testsupport::stepFramesFor(host, std::chrono::milliseconds(100));
    // After a further 100 ms only the two manifests have been fetched. No package file is
    // requested until startUpdateManually.
    EXPECT_EQ(server.requests().size(), 2u) << "manual mode waits";
    EXPECT_EQ(lua("return AM:startUpdateManually() == AM"), Values{"true"});
    ASSERT_TRUE(stepUntilLua("seen(" + std::to_string(kUpdateFinished) + ")"));

    struct Case {
        const char* chunk;
        const char* error;
    };
    for (const Case& c : {
             Case{"AM:setManualUpdate(true)",
                  "invalid arguments in function "
                  "'lua_cocos2dx_extension_AssetsManagerEx_setManualUpdate'"},
             Case{"AM:setInterruptFlag(0)",
                  "invalid arguments in function "
                  "'lua_cocos2dx_extension_AssetsManagerEx_setInterruptFlag'"},
             Case{"AM:setResourceVer({})",
                  "invalid arguments in function "
                  "'lua_cocos2dx_extension_AssetsManagerEx_setResourceVer'"},
             Case{"AM:setManualUpdate()", "cc.AssetsManagerEx:setManualUpdate has wrong number "
                                          "of arguments: 0, was expecting 1 \n"},
             Case{"AM:getTotalDiffFileSize(1)", "cc.AssetsManagerEx:getTotalDiffFileSize has "
                                                "wrong number of arguments: 1, was expecting 0 \n"},
             Case{"AM:isInterrupted(1)", "cc.AssetsManagerEx:isInterrupted has wrong number of "
                                         "arguments: 1, was expecting 0 \n"},
         }) {
        EXPECT_NE(luaError(c.chunk).find(c.error), std::string::npos) << c.chunk;
    }
}

TEST_F(AssetsManagerExLuaTest, TotalSizeIsTheWholeByteCountAndTheVersionGoesOnEveryAddress) {
    // Adds a listed file of 3,000,000,000.7 bytes. The expected total is 5 + 3000000000 =
    // 3000000005, which exceeds the 32-bit signed range and drops the fraction.
    next.listing("huge.bin", {"0123456789abcdef0123456789abcdef", 3000000000.7, false})
        .serveOn(server);
    lua("AM = cc.AssetsManagerEx:create(BUNDLE, STORAGE, true); AM:retain(); listen(AM)");
    // The Lua string contains a NUL byte, and only "?v=7" before it appears on the requests
    // checked below. The suffix goes on both manifest addresses.
    lua("AM:setResourceVer('?v=7\\0ignored'); AM:checkUpdate()");
    ASSERT_TRUE(stepUntilLua("seen(" + std::to_string(kNewVersionFound) + ")"));
    EXPECT_EQ(lua("return AM:getTotalDiffFileSize()"), Values{"3000000005"})
        << "5 bytes of a.txt and 3,000,000,000.7 of huge.bin";
    EXPECT_EQ(server.requests(), (Values{"/version.manifest?v=7", "/project.manifest?v=7"}));
}

TEST_F(AssetsManagerExLuaTest, EventsAfterARestartCallNothingInTheFreshState) {
    // Delays a.txt by 200 ms so the download is still running when the Lua stack is reset.
    server.serveAfter("/pkg/a.txt", "new a", std::chrono::milliseconds(200));
    lua("AM = cc.AssetsManagerEx:create(BUNDLE, STORAGE, true); AM:retain(); listen(AM); "
        "AM:update()");
    ASSERT_TRUE(stepUntilLua("seen(" + std::to_string(kNewVersionFound) + ")"));
    // Resetting the stack discards the listener's Lua function, while the native updater keeps
    // running.
    cocos2d::LuaEngine::getInstance()->resetLuaStack();
    // Recreates EVENTS in the fresh state, so #EVENTS counts only calls made after the reset. The
    // expected zero shows that the old listener reaches nothing in the new state.
    lua("EVENTS = {}");
    ASSERT_TRUE(testsupport::stepFramesUntil(
        host, [&] { return host.root().exists("update/project.manifest"); }));
    testsupport::stepFramesFor(host, std::chrono::milliseconds(100));
    EXPECT_EQ(lua("return #EVENTS"), Values{"0"});
    // The update still finishes on disk even though no script sees its events.
    EXPECT_EQ(host.root().read("update/a.txt"), "new a");
}

TEST_F(AssetsManagerExLuaTest, EventsReachTheScriptsFromTheFrameLoopNotInsideTheCall) {
    // Counting EVENTS inside the same chunk as checkUpdate shows that no event is delivered during
    // the call itself.
    EXPECT_EQ(lua("AM = cc.AssetsManagerEx:create('missing.manifest', STORAGE, true); "
                  "AM:retain(); listen(AM); AM:checkUpdate(); return #EVENTS"),
              Values{"0"});
    // Two frames are enough to deliver the error. It is recorded with code 0 and an empty asset
    // id.
    host.stepFrame(2);
    EXPECT_EQ(lua("return table.concat(EVENTS, ',')"), Values{"0:"}) << "ERROR_NO_LOCAL_MANIFEST";
}

} // namespace
