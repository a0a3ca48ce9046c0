/*
 * Checks the Lua binding of the sceneManager singleton through ChunkSceneTest, which supplies the
 * host, the chunk manager, a chunk server and frame stepping. Each chunk runs with local s bound
 * to the singleton, and its return values come back as strings. The tests cover cell and world
 * conversions, methods that return the scene, LoadMap and Tick driving chunk loading, and the
 * exact errors raised for wrong argument counts and types.
 */
#include "ChunkMaps.h"
#include "ChunkSceneFixture.h"

#include <gtest/gtest.h>

using testsupport::LuaResult;
using Values = std::vector<std::string>;

namespace {

class SceneManagerLuaTest : public ChunkSceneTest {
protected:
    // A chunk that fails records its error as a test failure, but the test goes on with whatever
    // values came back.
    Values run(const std::string& chunk) {
        const LuaResult result = host.runLua("local s = sceneManager:Inst() " + chunk);
        EXPECT_TRUE(result.ok) << chunk << ": " << result.error;
        return result.values;
    }
};

TEST_F(SceneManagerLuaTest, TheSingletonIsAGlobalClassRegisteredFirst) {
    EXPECT_EQ(run("return type(sceneManager), tolua.type(s), s == sceneManager:Inst()"),
              (Values{"table", "sceneManager", "true"}));
    // Before any map is loaded, the scene has no grid and a pixel size of zero.
    EXPECT_EQ(run("return s:GetMapData2DPtr(), s:GetMapWidthInPixel(), s:GetMapHeightInPixel()"),
              (Values{"nil", "0", "0"}));
}

// Cells are 66 world units wide and 44 high, and world y points the other way from rows.
// WorldPos2MapPos truncates toward zero: -70 / 66 gives -1, not -2. Missing fields read as 0,
// values past the int range clamp, and NaN gives 0. MapPos2WorldPos(2, 3) gives 132 and -132, and
// the true flag adds half a cell to reach 165 and -154. For -2147483648, the results -141733920768
// and 94489280512 need more than 32 bits.
TEST_F(SceneManagerLuaTest, ConversionsBetweenWorldPositionsAndCells) {
    struct Case {
        const char* chunk;
        Values values;
    };
    const Case cases[] = {
        {"return s:WorldPos2MapPos({x = 67, y = -45})", {"1", "1"}},
        {"return s:WorldPos2MapPos({x = -10, y = 10})", {"0", "0"}},
        {"return s:WorldPos2MapPos({x = -70, y = 50})", {"-1", "-1"}},
        {"return s:WorldPos2MapPos({x = 65.9, y = -43.9})", {"0", "0"}},
        {"return s:WorldPos2MapPos({})", {"0", "0"}},
        {"return s:WorldPos2MapPos({x = 1e300, y = 0/0})", {"2147483647", "0"}},
        {"return s:WorldPos2MapPos({x = -1/0, y = -1e300})", {"-2147483648", "2147483647"}},
        {"local p = s:MapPos2WorldPos(2, 3) return p.x, p.y", {"132", "-132"}},
        {"local p = s:MapPos2WorldPos(2, 3, true) return p.x, p.y", {"165", "-154"}},
        {"local p = s:MapPos2WorldPos(2, 3, false) return p.x, p.y", {"132", "-132"}},
        {"local p = s:MapPos2WorldPos(2, 3, nil) return p.x, p.y", {"132", "-132"}},
        {"local p = s:MapPos2WorldPos(-2147483648, -2147483648) return p.x, p.y",
         {"-141733920768", "94489280512"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.chunk), c.values) << c.chunk;
}

// Methods without a result return the scene itself, so a script can chain calls.
TEST_F(SceneManagerLuaTest, MethodsWithoutAResultReturnTheScene) {
    EXPECT_EQ(run("return s:Tick(0, nil) == s, s:Init() == s, s:Cleanup() == s, "
                  "s:SetViewCenterOffset(1, 2) == s, s:SetMapNode(nil) == s, "
                  "s:LoadLDMap('a', nil) == s"),
              (Values{"true", "true", "true", "true", "true", "true"}));
    // A nil node changes nothing.
    EXPECT_EQ(chunks().GetChunkLayer(), nullptr);
}

// SetMapNode removes the node's children; a child that nothing else kept is destroyed, and its
// handle reaches nothing.
TEST_F(SceneManagerLuaTest, ChildrenThatSetMapNodeRemovedAreGone) {
    // root is retained, but child is held only by root. Stepping a frame lets the autorelease pool
    // let go, so root's hold is the child's last.
    run("root = cc.Node:create() root:retain() child = cc.Sprite:create() root:addChild(child)");
    host.stepFrame();
    run("s:SetMapNode(root)");
    const LuaResult result = host.runLua("return child:getPosition()");
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("invalid 'cobj' in function 'lua_cocos2dx_Node_getPosition'"),
              std::string::npos)
        << result.error;
    // Balances the retain on root, so it doesn't outlive the test.
    run("root:release()");
}

TEST_F(SceneManagerLuaTest, LoadMapGivesTheGridUnderItsOwnClass) {
    // The call returns 1 when the grid loads.
    EXPECT_EQ(run("return s:LoadMap('maps/a', 'maps/a.grid', 'a', 1000, 700)"), Values{"1"});
    // isObstacle and isCover pass the masked nibble bits through to Lua: 128 is 0x80 and 4 is
    // 0x04. The pixel size is 16 cells × 66 = 1056 by 16 × 44 = 704.
    EXPECT_EQ(run("local g = s:GetMapData2DPtr() return tolua.type(g), g:getMapDataRows(), "
                  "g:getMapDataCols(), g:isObstacle(0, 0), g:isCover(1, 0), "
                  "s:GetMapWidthInPixel(), s:GetMapHeightInPixel()"),
              (Values{"mapData2DRectGrid", "16", "16", "128", "4", "1056", "704"}));
}

TEST_F(SceneManagerLuaTest, ScriptsDriveTheSceneThroughTick) {
    // Serves six chunks for the map, and the test expects all six to be requested and shown.
    serveChunks("maps/a", 1, 6);
    ASSERT_EQ(run("map = cc.Node:create() map:retain() follow = cc.Node:create() follow:retain() "
                  "follow:setPosition(100, -100) "
                  "return s:SetMapNode(map) == s, s:LoadMap('maps/a', 'maps/a.grid', 'a', 1536, "
                  "1024)"),
              (Values{"true", "1"}));
    // Tick is called each frame with the follow node until all six chunks are shown and nothing is
    // left queued.
    ASSERT_TRUE(frameUntil([this] {
        run("s:Tick(1 / 60, follow)");
        return chunks().GetShownChunks().size() == 6 && chunks().GetQueuedChunks().empty();
    }));
    EXPECT_EQ(run("return map:getChildrenCount()"), Values{"2"});
    EXPECT_EQ(chunks().GetChunkLayer()->getChildren().size(), 6u);
    // Six requests for six chunks means no chunk was fetched twice.
    EXPECT_EQ(server.requests().size(), 6u);
    run("map:release() follow:release()");
}

// Count errors give the number of arguments without self, while type errors name the generated
// binding function. A dot call shifts the arguments: s.Tick(0, nil) makes 0 the self, and
// s.GetMapWidthInPixel() counts -1. Matching is by substring, so the spacing of each expected
// message must be exact.
TEST_F(SceneManagerLuaTest, WrongCountsAndConversionsRaiseTheirErrors) {
    struct Case {
        const char* chunk;
        std::string message;
    };
    // Builds the type-error message for the named method.
    const auto invalid = [](const char* method) {
        return std::string("invalid arguments in function 'lua_mmorpg_scene_module_sceneManager_") +
               method + "'";
    };
    const Case cases[] = {
        {"s:Tick(0)", "sceneManager:Tick has wrong number of arguments: 1, was expecting 2 \n"},
        {"s:Tick('frame', nil)", invalid("Tick")},
        {"s:Tick(0, {})", invalid("Tick")},
        {"s:Tick(0, s)", invalid("Tick")},
        {"s:LoadMap('a', 'b', 'c', 1)",
         "sceneManager:LoadMap has wrong number of arguments: 4, was expecting 5 \n"},
        {"s:LoadMap('a', 'b', 'c', 'wide', 700)", invalid("LoadMap")},
        {"s:LoadMap({}, 'b', 'c', 1, 700)", invalid("LoadMap")},
        {"s:SetMapNode()",
         "sceneManager:SetMapNode has wrong number of arguments: 0, was expecting 1 \n"},
        {"s:SetMapNode(1)", invalid("SetMapNode")},
        {"s:WorldPos2MapPos(1)", invalid("WorldPos2MapPos")},
        {"s:WorldPos2MapPos({}, {})",
         "sceneManager:WorldPos2MapPos has wrong number of arguments: 2, was expecting 1 \n"},
        {"s:GetMapHeightInPixel(1)",
         "sceneManager:GetMapHeightInPixel has wrong number of arguments: 1, was expecting 0 \n"},
        {"s:Init(1)", "sceneManager:Init has wrong number of arguments: 1, was expecting 0 \n"},
        {"s:Cleanup(1)",
         "sceneManager:Cleanup has wrong number of arguments: 1, was expecting 0 \n"},
        {"s:MapPos2WorldPos(1)",
         "sceneManager:MapPos2WorldPos has wrong number of arguments: 1, was expecting 3 \n"},
        {"s:MapPos2WorldPos(1, 2, true, 4)",
         "sceneManager:MapPos2WorldPos has wrong number of arguments: 4, was expecting 3 \n"},
        {"s:MapPos2WorldPos('one', 2)", invalid("MapPos2WorldPos")},
        {"s:MapPos2WorldPos(1, 2, 'yes')", invalid("MapPos2WorldPos")},
        {"s:GetMapWidthInPixel(1)",
         "sceneManager:GetMapWidthInPixel has wrong number of arguments: 1, was expecting 0 \n"},
        {"s:GetMapData2DPtr(1)",
         "sceneManager:GetMapData2DPtr has wrong number of arguments: 1, was expecting 0 \n"},
        {"s:LoadLDMap('a')",
         "sceneManager:LoadLDMap has wrong number of arguments: 1, was expecting 2 \n"},
        {"s:LoadLDMap('a', cc.Node:create())", invalid("LoadLDMap")},
        {"s:LoadLDMap({}, nil)", invalid("LoadLDMap")},
        {"sceneManager:Inst(1)",
         "sceneManager:Inst has wrong number of arguments: 1, was expecting 0\n "},
        {"s:SetViewCenterOffset(1)",
         "sceneManager:SetViewCenterOffset has wrong number of arguments: 1, was expecting 2 \n"},
        {"s:SetViewCenterOffset(1, 'y')", invalid("SetViewCenterOffset")},
        // A dot instead of a colon shifts the arguments.
        {"s.Tick(0, nil)",
         "sceneManager:Tick has wrong number of arguments: 1, was expecting 2 \n"},
        {"s.GetMapWidthInPixel()",
         "sceneManager:GetMapWidthInPixel has wrong number of arguments: -1, was expecting 0 \n"},
        // A method called on the class table instead of the scene.
        {"sceneManager:Tick(0, nil)",
         "invalid 'self' in function 'lua_mmorpg_scene_module_sceneManager_Tick'"},
        {"sceneManager:GetMapData2DPtr()",
         "invalid 'self' in function 'lua_mmorpg_scene_module_sceneManager_GetMapData2DPtr'"},
    };
    // Each case runs in its own chunk and must fail with its message somewhere in the error.
    for (const Case& c : cases) {
        const LuaResult result =
            host.runLua("local s = sceneManager:Inst() " + std::string(c.chunk));
        ASSERT_FALSE(result.ok) << c.chunk;
        EXPECT_NE(result.error.find(c.message), std::string::npos)
            << c.chunk << " gave: " << result.error << "\nwanted: " << c.message;
    }
    // The failed conversion loaded nothing.
    EXPECT_EQ(chunks().GetMapData2DPtr(), nullptr);
}

} // namespace
