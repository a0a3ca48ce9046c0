/*
 * Drives the scene module's Lua bindings through a launched host: the fixture writes three small
 * tile maps and a main script that defines loadMap, launches, and then each test runs Lua chunks
 * and compares their results as strings. run expects a chunk to succeed and error expects it to
 * fail. stepUntil repeats a chunk between frames to wait for an asynchronous path search. The
 * expected values pin down bounds handling, the byte widths of setters, the order of path points
 * and the order in which asynchronous callbacks run.
 */
#include "HostHarness.h"
#include "TileMapWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using testsupport::HostHarness;
using testsupport::LuaResult;
using testsupport::TileMapWriter;
using Values = std::vector<std::string>;

namespace {

class SceneModuleTest : public ::testing::Test {
protected:
    // Every file is written before launch, because the main script must exist when the host
    // starts; the maps are read later, by each loadMap call. The v6 map's cell (1, 0) gets a
    // distinct value per field, in the order GetTileInfoEx returns them, so each getter below can
    // be told apart by its number.
    void SetUp() override {
        TileMapWriter open(3, 3, 0);
        host.writeLauncherFile("maps/open.map", open.bytes());
        TileMapWriter v6(2, 2, 6);
        v6.cell(1, 0) = {0x8005, 2, 0x8003, 0x81, 0x82, 4, 5, 6, 7, 8, 9};
        host.writeLauncherFile("maps/v6.map", v6.bytes());
        TileMapWriter v2(2, 2, 2);
        // The v2 map sets only the two area fields, so its test shows which fields a version-2
        // table carries.
        v2.cell(1, 1).TilesArea = 8;
        v2.cell(1, 1).SmTilesArea = 9;
        host.writeLauncherFile("maps/v2.map", v2.bytes());
        host.writeLauncherFile("scripts/main.lua", R"(
            function loadMap(name)
                local map = mapData2DTile:Create()
                assert(map:LoadData("maps/" .. name .. ".map"))
                return map
            end
        )");
        host.launch();
    }

    // Returns the chunk's results as strings; on failure the test is marked failed but goes on
    // with whatever values came back.
    Values run(const std::string& chunk) {
        const LuaResult result = host.runLua(chunk);
        EXPECT_TRUE(result.ok) << result.error;
        return result.values;
    }

    // Returns the error text of a chunk that must fail; a chunk that succeeds marks the test
    // failed.
    std::string error(const std::string& chunk) {
        const LuaResult result = host.runLua(chunk);
        EXPECT_FALSE(result.ok);
        return result.error;
    }

    // Steps frames until the chunk returns true (a bounded wait for the pool's worker).
    bool stepUntil(const std::string& chunk) {
        // At most 5000 rounds of a frame and a 1 ms sleep, so a request that never completes ends
        // the wait with false after at least five seconds instead of hanging.
        for (int i = 0; i < 5000; ++i) {
            // Checked before the first step, so a condition that already holds returns true
            // without stepping any frame.
            if (run(chunk) == Values{"true"})
                return true;
            host.stepFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    HostHarness host;
};

} // namespace

TEST_F(SceneModuleTest, ClassesAreGlobalsAndMapsAnswerTheBaseMethods) {
    EXPECT_EQ(run("return type(aiManager), type(mapData2D), type(mapData2DRectGrid), "
                  "type(pathFind), type(mapData2DTile)"),
              (Values{"table", "table", "table", "table", "table"}));
    // Outside the map counts as an obstacle: the 3x3 map answers 1 at column 3, while its cells
    // inside answer 0.
    EXPECT_EQ(run("local m = loadMap('open'); return tolua.type(m), m:getMapDataRows(), "
                  "m:getMapDataCols(), m:isObstacle(0, 0), m:isObstacle(3, 0), m:isCover(0, 0)"),
              (Values{"mapData2DTile", "3", "3", "0", "1", "0"}));
    // The unit sizes are read from the class table itself, with no map instance.
    EXPECT_EQ(run("return mapData2DRectGrid:getUnitMapDataWidth(), "
                  "mapData2DRectGrid:getUnitMapDataHeight()"),
              (Values{"66", "44"}));
}

TEST_F(SceneModuleTest, PathOfTheWorkedExample) {
    // Before any FindPath the manager has no finder, and the binding gives nil.
    EXPECT_EQ(run("return aiManager:Inst():GetPathFind()"), Values{"nil"});
    // From (0, 0) to (2, 0) on the open map the length is 2, and the points run from the goal
    // back: (2, 0) then (1, 0), with the start left out.
    EXPECT_EQ(run(R"(
        local ai = aiManager:Inst()
        local length = ai:FindPath(0, 0, 2, 0, loadMap('open'))
        local finder = ai:GetPathFind()
        local points = finder:GetPathPoints()
        return length, tolua.type(finder), finder:GetPathLength(), #points,
               points[1].x, points[1].y, points[2].x, points[2].y
    )"),
              (Values{"2", "pathFind", "2", "2", "2", "0", "1", "0"}));
    // A finder called with no map returns 0 and leaves no points; Tick returns the manager itself,
    // so calls on it chain.
    EXPECT_EQ(run("local f = aiManager:Inst():GetPathFind()\n"
                  "return f:FindPath(0, 0, 0, 0, nil), #f:GetPathPoints(), "
                  "aiManager:Inst():Tick(0.5) == aiManager:Inst()"),
              (Values{"0", "0", "true"}));
}

TEST_F(SceneModuleTest, TileCellsAsTablesAndNumbers) {
    // In version 6 the table gives TilesArea and SmTilesArea as 0 although the cell holds 8 and 9,
    // while GetTilesArea still returns 8. The image fields come back raw, so 0x8005 reads as
    // 32773.
    EXPECT_EQ(
        run(R"(
        local m = loadMap('v6')
        local t = m:GetTileInfo(1, 0)
        return m:getVersion(), t.BkImg, t.MidImg, t.FrImg, t.DoorIndex, t.DoorOffset, t.AniFrame,
               t.AniTick, t.Area, t.Light, t.TilesArea, t.SmTilesArea, m:GetTilesArea(1, 0)
    )"),
        (Values{"6", "32773", "2", "32771", "129", "130", "4", "5", "6", "7", "0", "0", "8"}));
    // GetTileInfoEx returns all eleven fields as separate values, the two areas included.
    EXPECT_EQ(run("return loadMap('v6'):GetTileInfoEx(1, 0)"),
              (Values{"32773", "2", "32771", "129", "130", "4", "5", "6", "7", "8", "9"}));
    // In version 2 the table does carry both areas, 8 and 9.
    EXPECT_EQ(run("local m = loadMap('v2'); local t = m:GetTileInfo(1, 1)\n"
                  "return t.TilesArea, t.SmTilesArea, m:GetSmTilesArea(1, 1)"),
              (Values{"8", "9", "9"}));
    // The image-index getters drop the top bit: BkImg 0x8005 gives 5 and FrImg 0x8003 gives 3,
    // while DoorIndex 0x81 comes back whole as 129.
    EXPECT_EQ(run("local m = loadMap('v6')\n"
                  "return m:GetBkImgIdx(1, 0), m:GetFrImgIdx(1, 0), m:GetMidImgIdx(1, 0), "
                  "m:GetDoorIndex(1, 0), m:GetDoorOffset(1, 0), m:GetAniFrame(1, 0), "
                  "m:GetAniTick(1, 0), m:GetObjArea(1, 0), m:GetLight(1, 0), "
                  "m:GetSmTilesArea(1, 0)"),
              (Values{"5", "3", "2", "129", "130", "4", "5", "6", "7", "9"}));
}

TEST_F(SceneModuleTest, MissingCellsGiveNilOrZero) {
    // A cell outside the map, on either axis, gives nil from the table and multi-value getters and
    // 0 from the single-value ones.
    EXPECT_EQ(run("local m = loadMap('open')\n"
                  "return m:GetTileInfo(-1, 0), m:GetTileInfoEx(-1, 0), m:GetTileInfoEx(0, 3), "
                  "m:GetBkImgIdx(-1, 0), m:GetLight(3, 3), m:GetTilesArea(0, 9)"),
              (Values{"nil", "nil", "nil", "0", "0", "0"}));
    // A failed load leaves the map empty: version 0, no cells and 0 columns.
    EXPECT_EQ(run("local m = mapData2DTile:Create()\n"
                  "return m:LoadData('maps/none.map'), m:getVersion(), m:GetTileInfoEx(0, 0), "
                  "m:getMapDataCols()"),
              (Values{"false", "0", "nil", "0"}));
}

TEST_F(SceneModuleTest, SettersKeepTheLowEightBitsAndReturnTheMap) {
    // Setters return the map so they chain, and they store only the low eight bits: 256 stores 0,
    // which clears the obstacle, and 0x183 stores 0x83, read back as 131.
    EXPECT_EQ(run(R"(
        local m = loadMap('open')
        local chained = m:setObstacle(1, 1, 1)
        local set = m:isObstacle(1, 1)
        m:setObstacle(1, 1, 256)
        m:setDoorOffset(0, 0, 0x183):setCover(0, 0, 1)
        return chained == m, set, m:isObstacle(1, 1), m:GetDoorOffset(0, 0), m:isCover(0, 0)
    )"),
              (Values{"true", "1", "0", "131", "0"}));
}

TEST_F(SceneModuleTest, DestroyTakesTheMapAsItsArgument) {
    // Destroy is called on the class with the map as its argument; nil gives false and a live map
    // gives true.
    EXPECT_EQ(run("return mapData2DTile:Destroy(nil), mapData2DTile:Destroy(loadMap('open'))"),
              (Values{"false", "true"}));
    // An object of another type is rejected by the binding with an error rather than false.
    EXPECT_NE(error("return mapData2DTile:Destroy(aiManager:Inst())")
                  .find("invalid arguments in function "
                        "'lua_mmorpg_scene_module_mapData2DTile_Destroy'"),
              std::string::npos);
}

// The handle of a destroyed map reaches nothing: its methods and a second Destroy raise errors.
TEST_F(SceneModuleTest, HandlesOfADestroyedMapReachNothing) {
    // map is global so that the chunks below, each run on its own, can reach the destroyed handle.
    run("map = loadMap('open'); mapData2DTile:Destroy(map)");
    for (const char* chunk : {"return map:getMapDataRows()", "return map:GetTileInfo(0, 0)",
                              "return mapData2DTile:Destroy(map)"}) {
        const std::string message = error(chunk);
        // Either of the two binding messages passes.
        EXPECT_TRUE(message.find("invalid 'cobj' in function 'lua_mmorpg_scene_module_") !=
                        std::string::npos ||
                    message.find("invalid arguments in function 'lua_mmorpg_scene_module_") !=
                        std::string::npos)
            << chunk << ": " << message;
    }
}

TEST_F(SceneModuleTest, WrongCountsAndConversionsRaiseThePatternsErrors) {
    // Each message is matched as a substring, so the trailing spaces and newlines of each pattern
    // are part of what is checked.
    const struct {
        const char* chunk;
        const char* message;
    } cases[] = {
        {"aiManager:Inst():FindPathAsync(0, 0, 1, 1, nil)",
         "aiManager:FindPathAsync has wrong number of arguments: 5, was expecting 6 \n"},
        {"aiManager:Inst(1)",
         "aiManager:Inst has wrong number of arguments: 1, was expecting 0\n "},
        {"mapData2DRectGrid:getUnitMapDataWidth(1)",
         "mapData2DRectGrid:getUnitMapDataWidth has wrong number of arguments: 1, was expecting "
         "0\n "},
        {"loadMap('open'):GetTileInfo(1)",
         "mapData2DTile:GetTileInfo has wrong number of arguments: 1, was expecting 2 \n"},
        {"loadMap('open').isObstacle(0, 0)",
         "mapData2D:isObstacle has wrong number of arguments: 1, was expecting 2 \n"},
        {"loadMap('open'):GetTileInfo('x', 0)",
         "invalid arguments in function 'lua_mmorpg_scene_module_mapData2DTile_GetTileInfo'"},
        {"loadMap('open'):setObstacle(0, 0, {})",
         "invalid arguments in function 'lua_mmorpg_scene_module_mapData2DTile_setObstacle'"},
        {"aiManager:Inst():FindPath(0, 0, 1, 1, aiManager:Inst())",
         "invalid arguments in function 'lua_mmorpg_scene_module_aiManager_FindPath'"},
        {"aiManager:Inst():Tick('soon')",
         "invalid arguments in function 'lua_mmorpg_scene_module_aiManager_Tick'"},
    };
    for (const auto& c : cases) {
        const std::string message = error(c.chunk);
        EXPECT_NE(message.find(c.message), std::string::npos) << c.chunk << ": " << message;
    }
}

TEST_F(SceneModuleTest, AsynchronousRequestsCallTheirFunctionOnce) {
    // The first request starts work and returns 1. The second, made while the first is pending,
    // returns 0, and its callback has already run by the time the chunk returns.
    EXPECT_EQ(run(R"(
        calls = {}
        map = loadMap('open')
        local ai = aiManager:Inst()
        local first = ai:FindPathAsync(0, 0, 2, 2, map, function() calls[#calls + 1] = 'first' end)
        local second = ai:FindPathAsync(0, 0, 1, 0, map, function() calls[#calls + 1] = 'second' end)
        return first, second, table.concat(calls, ',')
    )"),
              (Values{"1", "0", "second"}));
    // Waits until the first request's callback has also run.
    ASSERT_TRUE(stepUntil("return #calls == 2"));
    // The finder then holds the first request's path, with length 2 for (0, 0) to (2, 2).
    EXPECT_EQ(
        run("return table.concat(calls, ','), aiManager:Inst():GetPathFind():GetPathLength()"),
        (Values{"second,first", "2"}));

    // A request made in the callback is answered at once, inside it; a non-function completes too.
    EXPECT_EQ(run(R"(
        calls = {}
        local ai = aiManager:Inst()
        return ai:FindPathAsync(0, 0, 1, 1, map, function()
            calls[#calls + 1] = 'outer'
            nested = ai:FindPathAsync(0, 0, 2, 0, map, function() calls[#calls + 1] = 'nested' end)
            calls[#calls + 1] = 'after'
        end)
    )"),
              Values{"1"});
    // Three entries show the nested callback ran between 'outer' and 'after', and nested holds its
    // 0.
    ASSERT_TRUE(stepUntil("return #calls == 3"));
    EXPECT_EQ(run("return table.concat(calls, ','), nested"), (Values{"outer,nested,after", "0"}));
    // A non-function callback is accepted, and the request still starts.
    EXPECT_EQ(run("return aiManager:Inst():FindPathAsync(0, 0, 2, 0, map, 42)"), Values{"1"});
    // A request returns 1 only once the one given 42 has completed, so this loop waits for that
    // completion.
    ASSERT_TRUE(stepUntil("return aiManager:Inst():FindPathAsync(0, 0, 2, 1, map, nil) == 1"));
}

TEST_F(SceneModuleTest, CompletionAfterARestartCallsNothingAndFreesTheManager) {
    // The old state's map goes when its search completes, since the state that could destroy it
    // later is gone by then.
    EXPECT_EQ(run("local map = loadMap('open')\n"
                  "local started = aiManager:Inst():FindPathAsync(0, 0, 2, 2, map, "
                  "function() error('old state called') end)\n"
                  "mapData2DTile:Destroy(map)\n"
                  "return started"),
              Values{"1"});
    // Replaces the Lua state while the old request is still pending.
    run("LuaBridgeCtl:Inst():CreateNewState()");
    // Clearing the log leaves only the new state's lines for the check below.
    host.log().clear();
    // newMap is loaded once across retries. A request returns 1 only after the old state's search
    // has completed and freed the manager.
    ASSERT_TRUE(stepUntil("newMap = newMap or loadMap('open')\n"
                          "return aiManager:Inst():FindPathAsync(0, 0, 1, 0, newMap, "
                          "function() done = true end) == 1"));
    ASSERT_TRUE(stepUntil("return done == true"));
    EXPECT_FALSE(host.log().contains("old state called"));
    // The new state's map is destroyed by the test itself.
    run("mapData2DTile:Destroy(newMap)");
}
