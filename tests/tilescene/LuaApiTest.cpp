/*
 * Tests of the Lua binding of tileSceneManager. SetUp writes a 100 by 80 map with a door at cell
 * (4, 4) and a main script that sets the global scene and defines record, which appends its
 * arguments joined by commas to calls, and then launches the host. run expects a chunk to succeed
 * and returns its results as strings; error expects it to fail and returns the message. The later
 * tests cover ownership of map data: once the scene has destroyed a mapData2DTile, a handle that a
 * script kept on it raises an invalid 'cobj' error.
 */
#include "FrameWait.h"
#include "HostHarness.h"
#include "TileMapWriter.h"
#include "tileSceneLoader.h"
#include "tileSceneManager.h"

#include <gtest/gtest.h>

using testsupport::HostHarness;
using testsupport::LuaResult;
using testsupport::TileMapWriter;
using Values = std::vector<std::string>;

namespace {

// The scripts' tile scene, through the Lua class that start-up registers.
class TileLuaApiTest : public ::testing::Test {
protected:
    void SetUp() override {
        // 100 columns by 80 rows; the scripts see 4800 by 2560 pixels, that is 48 by 32 pixels per
        // cell.
        TileMapWriter map(100, 80, 0);
        map.cell(4, 4).DoorIndex = 0x85;
        // The object image makes cell (4, 4) load a layer-2 tile, which the streaming checks look
        // for with FindTile.
        map.cell(4, 4).FrImg = 7;
        host.writeLauncherFile("maps/town.map", map.bytes());
        host.writeLauncherFile("scripts/main.lua", R"(
            scene = tileSceneManager:Inst()
            calls = {}
            function record(...) calls[#calls + 1] = table.concat({...}, ",") end
        )");
        // Launching runs main.lua, so scene, calls and record exist before any test chunk runs.
        host.launch();
    }

    // The manager is a singleton, so each test has to leave it without map or tiles for the next.
    void TearDown() override { tileSceneManager::Inst()->Cleanup(); }

    Values run(const std::string& chunk) {
        const LuaResult result = host.runLua(chunk);
        EXPECT_TRUE(result.ok) << result.error;
        return result.values;
    }

    std::string error(const std::string& chunk) {
        const LuaResult result = host.runLua(chunk);
        EXPECT_FALSE(result.ok) << chunk;
        return result.error;
    }

    HostHarness host;
};

} // namespace

TEST_F(TileLuaApiTest, MethodsGiveTheirResults) {
    struct Case {
        const char* chunk;
        Values values;
    };
    // GenTileIdx puts x in the upper 16 bits and y in the lower: 3 * 65536 + 5 = 196613, and -1 *
    // 65536 + 0 = -65536. With no map loaded, GetMapData2DPtr is nil and the width is 0.
    const Case cases[] = {
        {"return tolua.type(scene), scene == tileSceneManager:Inst()",
         {"tileSceneManager", "true"}},
        {"return scene:GenTileIdx(3, 5), scene:GenTileIdx(-1, 0)", {"196613", "-65536"}},
        {"return scene:Init(), scene:Init()", {"true", "true"}},
        {"return scene:GetMapData2DPtr(), scene:GetMapWidthInPixel()", {"nil", "0"}},
        {"return scene:SetObjEnlargeY('town', 100) == scene, scene:SetObjEnlargeY('town', 0) "
         "== scene, scene:SetObjEnlargeY('', 5) == scene",
         {"true", "true", "true"}},
        {"return scene:UnloadDebugTile() == scene, scene:TestInfo() == scene", {"true", "true"}},
        {"return scene:CheckMapDataExpired(''), scene:CheckMiniExpired('town')", {"false", "true"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.chunk), c.values) << c.chunk;
    // Setting town to 0 after 100 leaves 100, and the empty name adds no entry.
    EXPECT_EQ(tileSceneManager::Inst()->GetObjEnlargeY(),
              (std::map<std::string, int32_t>{{"town", 100}}));
}

TEST_F(TileLuaApiTest, SettingsReachTheLoader) {
    // Each setter returns the scene, so the calls chain.
    run("scene:SetAtlasSplit(0, 259, 1000):SetAtlasSplit(3, 1, 10):SetLoadParam(5, 7)");
    const tileSceneLoader& loader = *tileSceneManager::Inst()->GetLoader();
    // The split set for library 259 answers for library 3: 2500 / 1000 gives atlas 2. Library 1 of
    // layer 0 has no split, so its index is -1; the split for layer 3 does not reach layer 0.
    EXPECT_EQ(loader.getAtlasIndex(0, 3, 2500), 2);
    EXPECT_EQ(loader.getAtlasIndex(0, 1, 2500), -1);
    // SetLoadParam takes the atlases per batch first and the tiles per batch second.
    EXPECT_EQ(loader.GetAtlasesPerBatch(), 5u);
    EXPECT_EQ(loader.GetTilesPerBatch(), 7u);
}

TEST_F(TileLuaApiTest, AMapLoadsAndCallsBackWithItsSizeInPixels) {
    EXPECT_EQ(run(R"(
        scene:SetLoadMapDataCallback(record)
        local result = scene:LoadMap("town", "maps/town.map", "")
        return result == scene, calls[1], scene:CheckMapDataExpired("town"),
               tolua.type(scene:GetMapData2DPtr()), scene:GetMapHeightInPixel()
    )"),
              (Values{"true", "town,4800,2560", "false", "mapData2DTile", "2560"}));
    // Streaming from a script: the view around the player is queued, then the loader takes it.
    run("scene:SetAtlasSplit(2, 1, 100):followPlayer({x = 200, y = -150}):Tick(0.016)");
    // One Tick after followPlayer was enough for the object at the door cell to be loaded on layer
    // 2.
    EXPECT_NE(tileSceneManager::Inst()->FindTile(2, GenTileIdx(4, 4)), nullptr);
    EXPECT_EQ(run("scene:UnloadMapData(); return scene:GetMapData2DPtr()"), Values{"nil"});
}

TEST_F(TileLuaApiTest, LoadMapDataTakesTheNameFirst) {
    // With an empty path LoadMapData calls nothing back (before is 0); with the file it calls back
    // once with the name and size in pixels.
    EXPECT_EQ(run(R"(
        scene:SetLoadMapDataCallback(record)
        scene:LoadMap("town", "", "")
        scene:LoadMapData("town", "")
        local before = #calls
        return before, scene:LoadMapData("town", "maps/town.map") == scene, calls[1]
    )"),
              (Values{"0", "true", "town,4800,2560"}));
}

TEST_F(TileLuaApiTest, DoorsCallTheirFunctionsAndANumberInstallsNothing) {
    // The callbacks get the cell as x,y. closeDoor(9, 9) still reaches the close function, and
    // once the door is open canOpenDoor answers false. The last openDoor adds no entry, so calls
    // holds exactly two.
    EXPECT_EQ(run(R"(
        scene:SetOnOpenDoorFunc(record):SetOnCloseDoorFunc(record)
        scene:LoadMap("town", "maps/town.map", "")
        local canOpen = scene:canOpenDoor(4, 4)
        local result = scene:openDoor(4, 4)
        scene:closeDoor(9, 9)
        scene:SetOnOpenDoorFunc(42)
        scene:openDoor(4, 4)
        return canOpen, result == scene, scene:canOpenDoor(4, 4), #calls, calls[1], calls[2]
    )"),
              (Values{"true", "true", "false", "2", "4,4", "9,9"}));
}

TEST_F(TileLuaApiTest, WrongCountsAndArgumentsRaiseTheirErrors) {
    struct Case {
        const char* chunk;
        const char* message;
    };
    // The messages are matched as substrings, and their spaces and newlines are part of what each
    // binding writes.
    const Case cases[] = {
        {"scene:LoadOneTile(1, 2)",
         "tileSceneManager:LoadOneTile has wrong number of arguments: 2, was expecting 3 \n"},
        {"tileSceneManager:Inst(1)",
         "tileSceneManager:Inst has wrong number of arguments: 1, was expecting 0\n "},
        {"scene:SetRootNode(nil, nil, nil, nil)",
         "tileSceneManager:SetRootNode has wrong number of arguments: 4, was expecting 5 \n"},
        {"scene:LoadOneTile(1, 'x', 2)",
         "invalid arguments in function "
         "'lua_mmorpg_tile_scene_manager_tileSceneManager_LoadOneTile'"},
        {"scene:LoadTilesInRect(5)",
         "invalid arguments in function "
         "'lua_mmorpg_tile_scene_manager_tileSceneManager_LoadTilesInRect'"},
        {"scene:SetCamera(scene)", "invalid arguments in function "
                                   "'lua_mmorpg_tile_scene_manager_tileSceneManager_SetCamera'"},
        {"tileSceneManager.Tick(7, 0)",
         "invalid 'self' in function 'lua_mmorpg_tile_scene_manager_tileSceneManager_Tick'"},
    };
    for (const Case& c : cases)
        EXPECT_NE(error(c.chunk).find(c.message), std::string::npos) << c.chunk;
}

TEST_F(TileLuaApiTest, HugeRectanglesAreCutToTheMapAndNonFiniteValuesChangeNothing) {
    run("scene:LoadMap('town', 'maps/town.map', '')");
    const tileSceneManager* scene = tileSceneManager::Inst();
    const int32_t door = GenTileIdx(4, 4);
    // A rectangle of 1e9 cells is cut to the map and loads the object at the door cell.
    run("scene:LoadObjsInRect({x = 0, y = 0, width = 1e9, height = 1e9})");
    EXPECT_NE(scene->FindTile(2, door), nullptr);
    // Starting at -1e9, this rectangle covers the whole map, so the object goes.
    run("scene:UnloadObjsInRect({x = -1e9, y = -1e9, width = 2e9, height = 2e9})");
    EXPECT_EQ(scene->FindTile(2, door), nullptr);
    // A NaN origin or an infinite width loads nothing, so the door cell stays empty.
    run("scene:LoadObjsInRect({x = 0/0, y = 0, width = 10, height = 10})\n"
        "scene:LoadObjsInRect({x = 0, y = 0, width = 1/0, height = 10})");
    EXPECT_EQ(scene->FindTile(2, door), nullptr);

    run("scene:followPlayer({x = 200, y = -150})");
    const CellRect view = scene->GetTilesRect();
    // A NaN offset is still accepted as a call and returns the scene for chaining.
    EXPECT_EQ(run("return scene:SetViewCenterOffset(0/0, 1) == scene"), Values{"true"});
    // An infinite player position leaves the view where it was.
    run("scene:followPlayer({x = 1/0, y = 0})");
    EXPECT_EQ(scene->GetTilesRect(), view);
    // The offset stayed finite, so the view still follows.
    run("scene:followPlayer({x = 2000, y = -1500})");
    EXPECT_NE(scene->GetTilesRect(), view);
}

// The scene owns its map data: a handle that the scripts kept on data the scene has since
// destroyed reaches nothing, however the data went.
TEST_F(TileLuaApiTest, HandlesOnMapDataTheSceneDestroyedReachNothing) {
    // Every way the scene's data can go away, including data of the same name handed over through
    // LoadMapDataCompleted.
    const char* const ways[] = {
        "scene:UnloadMapData()",
        "scene:UnloadAll()",
        "scene:Cleanup()",
        "scene:LoadMap('field', '', '')",
        ("local newer = mapData2DTile:Create() newer:LoadData('maps/town.map') "
         "scene:LoadMapDataCompleted('town', newer)"),
    };
    for (const char* way : ways) {
        // Each way starts from a fresh load and a new handle on the scene's current data.
        run("scene:Cleanup() scene:LoadMap('town', 'maps/town.map', '') "
            "kept = scene:GetMapData2DPtr()");
        ASSERT_EQ(run("return kept:getMapDataRows()"), Values{"80"}) << way;
        run(way);
        EXPECT_NE(error("return kept:getMapDataRows()")
                      .find("invalid 'cobj' in function "
                            "'lua_mmorpg_scene_module_mapData2D_getMapDataRows'"),
                  std::string::npos)
            << way;
    }
}

// The scene's map, also one the scripts handed over, is refused by Destroy and stays usable.
TEST_F(TileLuaApiTest, DestroyRefusesTheScenesMapData) {
    // The two ways the scene's data can come to it: loaded from a file, or made by a script and
    // handed over.
    const char* const ways[] = {
        "scene:LoadMap('town', 'maps/town.map', '')",
        ("scene:LoadMap('town', '', '') handed = mapData2DTile:Create() "
         "handed:LoadData('maps/town.map') scene:LoadMapDataCompleted('town', handed)"),
    };
    for (const char* way : ways) {
        run("scene:Cleanup()");
        run(way);
        // Destroy reports invalid arguments for data the scene holds, whichever way it got there.
        EXPECT_NE(error("mapData2DTile:Destroy(scene:GetMapData2DPtr())")
                      .find("invalid arguments in function "
                            "'lua_mmorpg_scene_module_mapData2DTile_Destroy'"),
                  std::string::npos)
            << way;
        EXPECT_EQ(run("return scene:GetMapData2DPtr():getMapDataRows()"), Values{"80"}) << way;
        // The refused data still drives streaming: the object at the door cell loads.
        run("scene:SetAtlasSplit(2, 1, 100):followPlayer({x = 200, y = -150}):Tick(0.016)");
        EXPECT_NE(tileSceneManager::Inst()->FindTile(2, GenTileIdx(4, 4)), nullptr) << way;
    }
}

// Data that the scripts made and hand to the scene for a map that is no longer current is
// destroyed at once.
TEST_F(TileLuaApiTest, HandlesOnExpiredDataHandedToTheSceneReachNothing) {
    // "field" is not the current map ("town"), so the data handed over for it is destroyed during
    // the call.
    run("scene:LoadMap('town', 'maps/town.map', '') "
        "late = mapData2DTile:Create() late:LoadData('maps/town.map') "
        "scene:LoadMapDataCompleted('field', late)");
    EXPECT_NE(error("return late:getVersion()")
                  .find("invalid 'cobj' in function "
                        "'lua_mmorpg_scene_module_mapData2DTile_getVersion'"),
              std::string::npos);
}

// Data that an asynchronous search still reads goes once the search is done: the handle works
// until then, also in the search's callback, and reaches nothing afterwards.
TEST_F(TileLuaApiTest, MapDataGoneAfterItsSearchIsCutOffThen) {
    // The search takes kept and returns 1. UnloadMapData then drops the scene's pointer while the
    // search still reads the data.
    run("scene:LoadMap('town', 'maps/town.map', '') kept = scene:GetMapData2DPtr() "
        "assert(aiManager:Inst():FindPathAsync(0, 0, 99, 79, kept, "
        "  function() rowsInCallback = kept:getMapDataRows() end) == 1) "
        "scene:UnloadMapData()");
    // The scene no longer has data, but the handle still reads 80 rows while the search runs.
    EXPECT_EQ(run("return scene:GetMapData2DPtr(), kept:getMapDataRows()"), (Values{"nil", "80"}));
    // Frames are stepped until the callback has run and read the rows through kept.
    ASSERT_TRUE(testsupport::stepFramesUntil(
        host, [this] { return run("return rowsInCallback") == Values{"80"}; }));
    // Once the search is done, the data is gone and the handle reaches nothing.
    EXPECT_NE(error("return kept:getMapDataRows()")
                  .find("invalid 'cobj' in function "
                        "'lua_mmorpg_scene_module_mapData2D_getMapDataRows'"),
              std::string::npos);
}
