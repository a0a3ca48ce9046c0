/*
 * Exercises the script host end to end: how launch sets up the file layer, finds and runs
 * main.lua, resolves require, restarts the Lua state through LuaBridgeCtl, and passes background
 * and foreground notices to gameStateMgr, plus the module switches. Each test builds a HostHarness
 * over a root whose mod_launcher folder holds the client's files, and writeLauncherFile must come
 * before launch or a restart to be seen. A restart builds a new lua_State at once but closes the
 * old one only when the frame ends, so tests step a frame before checking what the old state left
 * behind. Native singletons persist across restarts within one harness but start from their
 * defaults in the next one.
 */
#include "BuildSettings.h"
#include "CCLuaEngine.h"
#include "HostHarness.h"
#include "LuaBridgeCtl.h"
#include "cocos2d.h"
#include "gameStateMgr.h"
#include "xxtea.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace cocos2d;
using testing::EndsWith;
using testing::HasSubstr;
using testsupport::HostHarness;

namespace {
std::vector<std::string> values(std::initializer_list<const char*> list) {
    return std::vector<std::string>(list.begin(), list.end());
}

// Counts overlapping matches, because each search resumes one past the previous hit; for example,
// "aaa" holds "aa" twice.
size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1))
        ++count;
    return count;
}
} // namespace

TEST(ScriptHost, RunsMainScriptWithEveryClassRegistered) {
    HostHarness host;
    host.writeLauncherFile("scripts/main.lua",
                           "seen = { type(LuaBridgeCtl), type(gameStateMgr), type(cc.Node) }");
    host.launch();
    auto result = host.runLua("return seen[1], seen[2], seen[3]");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.values, values({"table", "table", "table"}));
}

TEST(ScriptHost, StartUpSetsTheFileLayerAndTheLuaPath) {
    HostHarness host;
    host.launch();
    FileUtils* files = FileUtils::getInstance();
    // The writable folder is cache/ under the harness root. The search paths try its mod_launcher
    // before the plain one, and resolution adds a stab/ subfolder.
    const std::string writable = host.root().path() + "cache/";
    EXPECT_EQ(files->getWritablePath(), writable);
    EXPECT_EQ(files->getSearchPaths(),
              (std::vector<std::string>{writable + "mod_launcher", "mod_launcher"}));
    EXPECT_EQ(files->getSearchResolutionsOrder(), std::vector<std::string>{"stab/"});
    const std::string path = host.runLua("return package.path").values.at(0);
    // rfind with position 0 checks only the start, so the scripts pattern must lead package.path,
    // and it must appear exactly once.
    EXPECT_EQ(path.rfind("scripts/?.lua;", 0), 0u) << path;
    EXPECT_EQ(occurrences(path, "scripts/?.lua"), 1u);
    EXPECT_EQ(ScriptEngineManager::getInstance()->getScriptEngine(), LuaEngine::getInstance());
}

TEST(ScriptHost, MainScriptIsFoundThroughTheSearchPathsInOrder) {
    HostHarness host;
    host.writeLauncherFile("scripts/main.lua", "from = 'launcher folder'");
    // The same file exists in both places; the writable folder is searched first, so its copy
    // wins.
    host.root().write("cache/mod_launcher/scripts/main.lua", "from = 'writable folder'");
    host.launch();
    EXPECT_EQ(host.runLua("return from").values, values({"writable folder"}));
}

TEST(ScriptHost, MainScriptFallsBackToLuacThenTheBareName) {
    {
        // Each block has its own harness and removes the default main.lua so that the fallbacks
        // are reached.
        HostHarness host;
        host.root().remove("mod_launcher/scripts/main.lua");
        host.writeLauncherFile("scripts/main.luac", "from = 'luac'");
        host.writeLauncherFile("scripts/main", "from = 'bare'");
        host.launch();
        // With both .luac and the bare name present, .luac is taken first.
        EXPECT_EQ(host.runLua("return from").values, values({"luac"}));
    }
    {
        HostHarness host;
        host.root().remove("mod_launcher/scripts/main.lua");
        host.writeLauncherFile("scripts/main", "from = 'bare'");
        host.launch();
        EXPECT_EQ(host.runLua("return from").values, values({"bare"}));
    }
}

TEST(ScriptHost, KeySignPairsAreInPlaceBeforeTheMainScriptRuns) {
    HostHarness host;
    const std::string plain = "from = 'sealed main'";
    // Sealed with the default key and prefixed with its sign. The script running shows this pair
    // is registered before main.lua is loaded.
    auto sealed = xxtea::encrypt(reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                                 CLIENT_XXTEA_DEFAULT_KEY);
    host.writeLauncherFile("scripts/main.lua", std::string(CLIENT_XXTEA_DEFAULT_SIGN) +
                                                   std::string(sealed.begin(), sealed.end()));
    host.launch();
    EXPECT_EQ(host.runLua("return from").values, values({"sealed main"}));
}

// The harness has no window: a main script that cannot run ends the client, after the start-up
// has registered everything and run what it could.
TEST(ScriptHost, AMissingOrFailingMainScriptEndsAClientWithoutAWindow) {
    {
        HostHarness host;
        host.root().remove("mod_launcher/scripts/main.lua");
        host.launch();
        // Classes are registered even though main.lua was not found.
        EXPECT_EQ(host.runLua("return type(LuaBridgeCtl)").values, values({"table"}));
        EXPECT_TRUE(Director::getInstance()->isEnding());
    }
    HostHarness failing;
    failing.writeLauncherFile("scripts/main.lua", "before = 1; error('main failed'); after = 1");
    failing.launch();
    // error stops the chunk, so before is set and after never is.
    EXPECT_EQ(failing.runLua("return before, after").values, values({"1", "nil"}));
    EXPECT_TRUE(failing.log().contains("main failed"));
    EXPECT_TRUE(Director::getInstance()->isEnding());
}

TEST(ScriptHost, AMainScriptThatRunsLeavesTheClientRunning) {
    HostHarness host;
    host.launch();
    EXPECT_FALSE(Director::getInstance()->isEnding());
}

// Started in a folder without the game, the client says what it did not find and where it
// looked; looking a file up to see whether it is there (the launcher file, require's
// candidates) says nothing.
TEST(ScriptHost, AMissingMainScriptIsLoggedAndOptionalFilesAreNot) {
    HostHarness host;
    host.root().remove("mod_launcher/scripts/main.lua");
    host.launch();
    host.runLua("pcall(require, 'nowhere')");
    const std::string root = host.root().path();
    // There are exactly three lines: the pcall'd require of a missing module adds none, and the
    // absent launcher file logs nothing.
    EXPECT_EQ(host.log().lines(),
              (std::vector<std::string>{
                  "fullPathForFilename: No file found at scripts/main. Possible missing file.",
                  "Main script not found: looked for scripts/main.lua (then .luac, then no "
                  "extension) in " +
                      root + "cache/mod_launcher/ and " + root + "mod_launcher/ (resource root " +
                      root + ")",
                  "scripts/main.lua is missing and there is no window to close: the client ends "
                  "with exit status 1"}));
}

TEST(ScriptHost, RequireLooksUnderScriptsWithLuaThenLuacThenBare) {
    HostHarness host;
    host.writeLauncherFile("scripts/ui/login.lua", "return 'ui.login'");
    host.writeLauncherFile("scripts/a/b.lua", "count = (count or 0) + 1 return 'a.b'");
    host.writeLauncherFile("scripts/only.luac", "return 'luac'");
    host.writeLauncherFile("scripts/both.lua", "return 'lua wins'");
    host.writeLauncherFile("scripts/both.luac", "return 'luac loses'");
    host.writeLauncherFile("scripts/bare", "return 'bare'");
    host.writeLauncherFile("scripts/stab/staged.lua", "return 'resolution folder'");
    host.writeLauncherFile("fixed/entry.lua", "return 'no placeholder'");
    host.launch();
    // 'staged' is found in scripts/stab/ through the resolution order. The appended entry
    // fixed/entry has no '?', so every name matches it, and 'anything' loads fixed/entry.lua.
    auto result = host.runLua(R"(
        local first = require("a.b.lua")
        local second = require("a.b")
        package.path = package.path .. ";fixed/entry"
        return require("ui.login"), first, second, count, require("only"), require("both"),
               require("bare"), require("staged"), require("anything"))");
    ASSERT_TRUE(result.ok) << result.error;
    // Two module names, one file: it runs once for each.
    EXPECT_EQ(result.values, values({"ui.login", "a.b", "a.b", "2", "luac", "lua wins", "bare",
                                     "resolution folder", "no placeholder"}));
}

// The chunk is named by the file found, without the entry's leading "./".
TEST(ScriptHost, RequireDropsALeadingDotSlashOfAnEntry) {
    HostHarness host;
    host.writeLauncherFile("dotted/where.lua", "return debug.getinfo(1, 'S').source");
    host.launch();
    auto result = host.runLua(R"(
        package.path = "./dotted/?.lua"
        return require("where"))");
    ASSERT_TRUE(result.ok) << result.error;
    // The source is the plain path, with neither the "./" nor an '@' in front.
    EXPECT_EQ(result.values, values({"dotted/where.lua"}));
}

TEST(ScriptHost, RequireReportsMissingAndBrokenModules) {
    HostHarness host;
    host.writeLauncherFile("scripts/broken.lua", "return +");
    host.launch();
    auto missing = host.runLua("require('nowhere')");
    EXPECT_THAT(missing.error, HasSubstr("module 'nowhere' not found"));
    auto broken = host.runLua("require('broken')");
    // A syntax error reports the module's name and Lua's parse message.
    EXPECT_THAT(broken.error, HasSubstr("broken"));
    EXPECT_THAT(broken.error, HasSubstr("unexpected symbol"));
}

// After a "?" becomes the name, the next "?" is looked for from one character past the name:
// a "?" right after it stays as it is.
TEST(ScriptHost, RequireLooksForTheNextPlaceholderOnePastTheInsertedName) {
    HostHarness host;
    host.writeLauncherFile("twice/m?.lua", "return 'one past'");
    host.writeLauncherFile("twice/mm.lua", "return 'adjacent'");
    host.writeLauncherFile("twice/n-n.lua", "return 'both'");
    host.launch();
    auto result = host.runLua(R"(
        package.path = "twice/??"
        local adjacent = require("m")
        package.path = "twice/?-?"
        return adjacent, require("n"))");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.values, values({"one past", "both"}));
}

TEST(ScriptHost, ExecuteScriptFileGivesTheResultOrZero) {
    HostHarness host;
    host.writeLauncherFile("scripts/answer.lua", "return 42");
    host.writeLauncherFile("scripts/fails.lua", "error('no')");
    host.writeLauncherFile("scripts/syntax.lua", "this is not lua");
    host.launch();
    LuaEngine* engine = LuaEngine::getInstance();
    // Returns the chunk's numeric result, and "scripts/answer" and "scripts/answer.luac" both
    // reach the only file, answer.lua.
    EXPECT_EQ(engine->executeScriptFile("scripts/answer.lua"), 42);
    EXPECT_EQ(engine->executeScriptFile("scripts/answer"), 42);
    EXPECT_EQ(engine->executeScriptFile("scripts/answer.luac"), 42);
    // A runtime error, a syntax error and a missing file all give 0.
    EXPECT_EQ(engine->executeScriptFile("scripts/fails.lua"), 0);
    EXPECT_EQ(engine->executeScriptFile("scripts/syntax.lua"), 0);
    EXPECT_EQ(engine->executeScriptFile("scripts/missing.lua"), 0);
    // None of the calls may leave anything on the Lua stack.
    EXPECT_EQ(lua_gettop(host.luaState()), 0);
}

TEST(ScriptHost, RestartBuildsAFreshStateAndClosesTheOldOneAtTheEndOfTheFrame) {
    HostHarness host;
    const std::string marker = host.root().path() + "closed";
    // runs_before is never set, so runs is 1 in every state, while the switch set here outlives
    // the restart.
    host.writeLauncherFile("scripts/main.lua", R"(
        runs = (runs_before or 0) + 1
        LuaBridgeCtl:Inst():SetModulesSwitch(9, 99)
    )");
    host.launch();
    lua_State* old = host.luaState();
    // The sentinel's __gc writes the marker file, so the file appears only once the old state is
    // actually closed.
    auto restart = host.runLua(R"(
        sentinel = newproxy(true)
        getmetatable(sentinel).__gc = function()
            local f = io.open(")" +
                               marker + R"(", "w") f:write("x") f:close()
        end
        local ctl = LuaBridgeCtl:Inst()
        local returned = ctl:CreateNewState()
        return returned == ctl, runs, tolua.type(returned))");
    ASSERT_TRUE(restart.ok) << restart.error;
    // CreateNewState returns the same controller object it was called on.
    EXPECT_EQ(restart.values, values({"true", "1", "LuaBridgeCtl"}));

    lua_State* fresh = host.luaState();
    ASSERT_NE(fresh, old);
    // The fresh state ran main.lua anew and has no sentinel.
    EXPECT_EQ(host.runLua("return runs, sentinel").values, values({"1", "nil"}));
    EXPECT_FALSE(host.root().exists("closed")) << "the old state lives until the frame ends";
    host.stepFrame();
    EXPECT_TRUE(host.root().exists("closed"));

    // package.path must hold the scripts pattern exactly once, so the restart does not append it a
    // second time.
    auto after = host.runLua(R"(
        local path = package.path
        local _, count = path:gsub("scripts/%?%.lua", "")
        return count, LuaBridgeCtl:Inst():GetModulesSwitch(9), tolua.type(LuaBridgeCtl:Inst()),
               tolua.type(gameStateMgr:Inst()))");
    EXPECT_EQ(after.values, values({"1", "99", "LuaBridgeCtl", "gameStateMgr"}));
}

TEST(ScriptHost, HandlersOfTheOldStateRunNothingAfterARestart) {
    HostHarness host;
    host.writeLauncherFile("scripts/main.lua", R"(
        notices = {}
        local ctl = LuaBridgeCtl:Inst()
        if not ctl:IsInit3rdparty() then
            ctl:Set3rdpartyInited(true)
            gameStateMgr:Inst():RegisterLuaHandler(function(state)
                notices[#notices + 1] = state
                if state == 0 then LuaBridgeCtl:Inst():CreateNewState() end
            end)
        end
    )");
    host.launch();
    lua_State* old = host.luaState();
    // Background sends state 0 to the handler, which restarts the state from inside the notice.
    host.app().applicationDidEnterBackground();
    ASSERT_NE(host.luaState(), old) << "the handler restarted the state";
    // The old state, not yet closed, recorded that single notice. The new main.lua skipped
    // registering because the inited flag outlived the restart.
    EXPECT_EQ(testsupport::runLuaIn(old, "return #notices, notices[1]").values, values({"1", "0"}));
    host.stepFrame();
    host.app().applicationWillEnterForeground();
    // Once the frame has closed the old state, its handler is no longer called: the foreground
    // notice reaches nothing, and the new state's notices table stays empty.
    EXPECT_EQ(host.runLua("return #notices").values, values({"0"}));
}

// A main script that always restarts nests restarts inside each other; past the limit the
// restart is refused with an error in that main script, instead of overflowing the native stack.
TEST(ScriptHost, RestartsNestedInsideMainScriptsStopAtTheLimit) {
    HostHarness host;
    host.writeLauncherFile("scripts/main.lua", R"(
        local ctl = LuaBridgeCtl:Inst()
        ctl:SetModulesSwitch(9, ctl:GetModulesSwitch(9) + 1)
        ctl:CreateNewState()
        ctl:SetModulesSwitch(10, ctl:GetModulesSwitch(10) + 1)
    )");
    host.launch();
    // Switch 9 counts every main script that started, including the one whose restart was refused.
    // Switch 10 counts only those whose restart returned, so it is one lower.
    EXPECT_TRUE(host.log().contains("restarts nested too deeply"));
    EXPECT_EQ(LuaBridgeCtl::Inst()->GetModulesSwitch(9), LuaBridgeCtl::kMaxNestedRestarts + 1);
    EXPECT_EQ(LuaBridgeCtl::Inst()->GetModulesSwitch(10), LuaBridgeCtl::kMaxNestedRestarts)
        << "every main script but the refused one went on after its restart";
    host.stepFrame();
    // The refusal leaves later restarts free.
    host.writeLauncherFile("scripts/main.lua", "restarted = true");
    // A later restart, with a main.lua that does not restart again, is accepted.
    ASSERT_TRUE(host.runLua("LuaBridgeCtl:Inst():CreateNewState()").ok);
    EXPECT_EQ(host.runLua("return restarted").values, values({"true"}));
}

// What a client keeps in the native singletons, as its scripts read it.
const char* const kSingletonValues = R"(
    local ctl = LuaBridgeCtl:Inst()
    local env = gameEnviroment:Inst()
    return tostring(ctl:IsInit3rdparty()), ctl:GetModulesSwitch(5), env:GetLoginAccount(),
           env:GetMainResolutionPolicy(), UserData:new("cfg"):getStringForKey("k"),
           tostring(LuaNetworkController:Inst():IsRegisterLuaHandler(5)),
           tostring(aiManager:Inst():GetPathFind() ~= nil))";

TEST(ScriptHost, AClientStartsFromTheSingletonsFirstStateWhichARestartKeeps) {
    {
        HostHarness first;
        first.launch();
        // Touches every singleton that kSingletonValues reads, then restarts, so the values must
        // survive a restart within the same client.
        ASSERT_TRUE(first
                        .runLua(R"(
            local ctl = LuaBridgeCtl:Inst()
            ctl:Set3rdpartyInited(true)
            ctl:SetModulesSwitch(5, 9)
            gameEnviroment:Inst():SetLoginAccount("someone")
            gameEnviroment:Inst():SetMainResolutionPolicy(4)
            gameStateMgr:Inst():RegisterLuaHandler(function() end)
            UserData:new("cfg"):setStringForKey("k", "v")
            local client = netClient:new()
            LuaNetworkController:Inst():SetNetClientPtr(client)
            LuaNetworkController:Inst():RegisterLuaHandler(5, function() end)
            client:free()
            local map = mapData2DTile:Create()
            aiManager:Inst():FindPath(0, 0, 0, 0, map)
            mapData2DTile:Destroy(map)
            LuaBridgeCtl:Inst():CreateNewState())")
                        .ok);
        // Steps the frame so the old state is closed before the values are read.
        first.stepFrame();
        EXPECT_EQ(first.runLua(kSingletonValues).values,
                  values({"true", "9", "someone", "4", "v", "true", "true"}));
        EXPECT_NE(gameStateMgr::Inst()->GetLuaHandler(), gameStateMgr::kNoHandler);
    }
    HostHarness second;
    second.launch();
    // A new harness sees the defaults: switch 5 is 3, the resolution policy is 1, strings are
    // empty, and there is neither a handler nor a path finder.
    EXPECT_EQ(second.runLua(kSingletonValues).values,
              values({"false", "3", "", "1", "", "false", "false"}));
    EXPECT_EQ(gameStateMgr::Inst()->GetLuaHandler(), gameStateMgr::kNoHandler);
}

TEST(ScriptHost, BackgroundAndForegroundReachTheRegisteredHandler) {
    HostHarness host;
    host.writeLauncherFile("scripts/main.lua", R"(
        notices = {}
        registered = gameStateMgr:Inst():RegisterLuaHandler(function(state)
            notices[#notices + 1] = state
        end)
    )");
    host.launch();
    host.app().applicationDidEnterBackground();
    host.app().applicationWillEnterForeground();
    // Background gives 0 and foreground 1, in that order, and RegisterLuaHandler returns the
    // manager itself.
    EXPECT_EQ(
        host.runLua("return table.concat(notices, ','), registered == gameStateMgr:Inst()").values,
        values({"0,1", "true"}));
    // After registering a non-function there is no handler left: the next background notice adds
    // nothing.
    ASSERT_TRUE(host.runLua("gameStateMgr:Inst():RegisterLuaHandler(12)").ok);
    host.app().applicationDidEnterBackground();
    EXPECT_EQ(host.runLua("return #notices").values, values({"2"}));
}

TEST(ScriptHost, NoticesWithoutAHandlerDoNothing) {
    HostHarness host;
    host.launch();
    host.app().applicationDidEnterBackground();
    host.app().applicationWillEnterForeground();
    // Nothing may be pushed and left on the stack when no handler is registered.
    EXPECT_EQ(lua_gettop(host.luaState()), 0);
}

TEST(ScriptHost, LaunchKeepsAnExistingViewButSetsStatsAndInterval) {
    HostHarness host;
    Director* director = Director::getInstance();
    GLView* view = director->getOpenGLView();
    // Set beforehand so that launch visibly resets them, turning stats off and setting the
    // interval to 1/60 second.
    director->setDisplayStats(true);
    director->setAnimationInterval(0.5f);
    host.launch();
    EXPECT_EQ(director->getOpenGLView(), view);
    EXPECT_FALSE(director->isDisplayStats());
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 1.0f / 60.0f);
}

TEST(ScriptHost, LaunchWithoutAViewMakesOneNamedWithTheTitle) {
    HostHarness host;
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // With the view cleared, launch must create one, named with the wide title converted to UTF-8.
    Director::getInstance()->setOpenGLView(nullptr);
    host.launch();
    GLView* view = Director::getInstance()->getOpenGLView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getViewName(), StringUtils::StringWideCharToUtf8(CLIENT_WINDOW_TITLE));
}

TEST(ModuleSwitches, DefaultsAndRanges) {
    HostHarness host;
    host.launch();
    auto result = host.runLua(R"(
        local ctl = LuaBridgeCtl:Inst()
        local defaults = { ctl:GetModulesSwitch(5), ctl:GetModulesSwitch(7),
                           ctl:GetModulesSwitch(0), ctl:GetModulesSwitch(63) }
        ctl:SetModulesSwitch(64, 1)
        ctl:SetModulesSwitch(-1, 1)
        ctl:SetModulesSwitch(2.9, 5.7)
        ctl:SetModulesSwitch(-0.5, 8)
        local cutTowardZero = ctl:GetModulesSwitch(-0.9)
        ctl:SetModulesSwitch("3", "4")
        ctl:SetModulesSwitch({}, 6)
        return table.concat(defaults, ","), ctl:GetModulesSwitch(64), ctl:GetModulesSwitch(-1),
               ctl:GetModulesSwitch(2), ctl:GetModulesSwitch(0), ctl:GetModulesSwitch(3),
               ctl:GetModulesSwitch(2.99), cutTowardZero)");
    // Indexes 64 and -1 are not stored and read 0. Fractions are cut toward zero: (2.9, 5.7)
    // stores 5 in switch 2, -0.5 addresses switch 0, and -0.9 reads it back as 8. The strings "3"
    // and "4" convert, storing 4 in switch 3.
    ASSERT_TRUE(result.ok) << result.error;
    // A table reads as number 0 and sets switch 0 last.
    EXPECT_EQ(result.values, values({"3,1,0,0", "0", "0", "5", "6", "4", "5", "8"}));
}

TEST(ModuleSwitches, SwitchFourFollowsEtc2Support) {
    // Switch 4 takes the graphics' support as the switches are made, or put back.
    for (const bool etc2 : {true, false}) {
        // There is no harness here. ResetInst rebuilds the controller, which reads ETC2 support
        // again and overwrites the 7 just set.
        Configuration::getInstance()->setSupportsETC2(etc2);
        LuaBridgeCtl::Inst()->SetModulesSwitch(4, 7);
        LuaBridgeCtl::ResetInst();
        EXPECT_EQ(LuaBridgeCtl::Inst()->GetModulesSwitch(4), etc2 ? 1 : 0) << etc2;
    }
}

TEST(ModuleSwitches, InitedFlagAndResultsOfTheSetters) {
    HostHarness host;
    host.launch();
    auto result = host.runLua(R"(
        local ctl = LuaBridgeCtl:Inst()
        local before = ctl:IsInit3rdparty()
        local n1 = select('#', ctl:Set3rdpartyInited(1))
        local after = ctl:IsInit3rdparty()
        local n2 = select('#', ctl:SetModulesSwitch(1, 1))
        ctl:Set3rdpartyInited(nil)
        return before, n1, after, n2, ctl:IsInit3rdparty())");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.values, values({"false", "0", "true", "0", "false"}));
}

TEST(ModuleSwitches, WrongCountsRaiseTheBindingErrors) {
    HostHarness host;
    host.launch();
    struct Case {
        const char* chunk;
        const char* error;
    };
    const Case cases[] = {
        {"LuaBridgeCtl:Inst():CreateNewState(1)",
         "LuaBridgeCtl:CreateNewState has wrong number of arguments: 1, was expecting 0 \n"},
        {"LuaBridgeCtl:Inst(1)",
         "LuaBridgeCtl:Inst has wrong number of arguments: 1, was expecting 0\n "},
        {"LuaBridgeCtl.Inst()",
         "LuaBridgeCtl:Inst has wrong number of arguments: -1, was expecting 0\n "},
        {"LuaBridgeCtl:Inst():IsInit3rdparty(1)",
         "LuaBridgeCtl:IsInit3rdparty has wrong number of arguments: 1, was expecting 0 \n"},
        {"LuaBridgeCtl:Inst():Set3rdpartyInited()",
         "LuaBridgeCtl:Set3rdpartyInited has wrong number of arguments: 0, was expecting 1 \n"},
        {"LuaBridgeCtl:Inst():SetModulesSwitch(1)",
         "LuaBridgeCtl:SetModulesSwitch has wrong number of arguments: 1, was expecting 2 \n"},
        {"LuaBridgeCtl:Inst().GetModulesSwitch(1)",
         "LuaBridgeCtl:GetModulesSwitch has wrong number of arguments: 0, was expecting 1 \n"},
        {"gameStateMgr:Inst():RegisterLuaHandler()",
         "gameStateMgr:RegisterLuaHandler has wrong number of arguments: 0, was expecting 1 \n"},
        {"gameStateMgr:Inst(2)",
         "gameStateMgr:Inst has wrong number of arguments: 1, was expecting 0\n "},
    };
    // Only the end of each message is checked, after the chunk position. Calling with '.' shifts
    // the arguments: Inst() gets no self and reports -1, and GetModulesSwitch(1) takes 1 as self
    // and reports 0.
    for (const Case& c : cases)
        EXPECT_THAT(host.runLua(c.chunk).error, EndsWith(c.error)) << c.chunk;
    // The failed calls left switch 1 at its default of 0.
    EXPECT_EQ(host.runLua("return LuaBridgeCtl:Inst():GetModulesSwitch(1)").values, values({"0"}));
}
