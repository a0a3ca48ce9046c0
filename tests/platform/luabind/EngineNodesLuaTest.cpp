/*
 * Checks that the Lua bindings of scenes, sprites, nodes, the view, the texture cache, file data
 * and cameras act like the engine they wrap. Each test starts from a fixture that writes a 4 x 2
 * red PNG into the harness's file root, runs an empty scene and steps one frame. Chunks then run
 * through the harness. Tests compare the values a chunk returns, as strings, or the bounds of the
 * non-black pixels in the drawn frame. Tests that wait on asynchronous loads, captures or nodes
 * the engine destroys step frames between chunks so that the engine's per-frame work can run.
 */
#include "FrameWait.h"
#include "HostHarness.h"
#include "Images.h"
#include "cocos2d.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace cocos2d;
using testsupport::HostHarness;
using testsupport::rgba;

namespace {

// Builds the expected list from literals so that it compares directly with the string values the
// harness returns.
std::vector<std::string> values(std::initializer_list<const char*> list) {
    return std::vector<std::string>(list.begin(), list.end());
}

class EngineNodesLua : public ::testing::Test {
protected:
    // Order matters: the image must exist before any chunk loads it. Running the scene and
    // stepping a frame makes it the director's running scene, which the chunks fetch with
    // getRunningScene.
    void SetUp() override {
        // A single empty search path lets chunks name files the fixture writes by bare names such
        // as red.png.
        FileUtils::getInstance()->setSearchPaths({""});
        _host.root().write("red.png",
                           testsupport::encodePng(testsupport::solidPixels(4, 2, rgba(255, 0, 0))));
        Director::getInstance()->runWithScene(Scene::create());
        _host.stepFrame();
    }

    // Gives each value the chunk returns, converted to text, in order.
    std::vector<std::string> run(const std::string& chunk) { return _host.runLuaValues(chunk); }

    HostHarness _host;
};

// A red sprite in a design of 32 x 24 in a 64 x 48 frame: every design unit is two pixels.
const char* const kRedSpriteInAScaledView = R"(
    local director = cc.Director:getInstance()
    local view = director:getOpenGLView()
    view:setFrameSize(64, 48)
    view:setDesignResolutionSize(32, 24, 0)
    local sprite = cc.Sprite:create("red.png")
    sprite:setAnchorPoint({x = 0, y = 0})
    sprite:setPosition(10, 5)
    sprite:setScale(2, 3)
    director:getRunningScene():addChild(sprite)
)";
// Derivation: the 4 x 2 image at scale (2, 3) covers 8 x 6 design units with its corner at design
// point (10, 5). At two pixels per unit this is x 20, y 10, width 16, height 12.
const testsupport::PixelRect kRedSpriteBounds{20, 10, 16, 12};

} // namespace

// The window size is reported in design units, so the width is 32 and not the frame's 64.
TEST_F(EngineNodesLua, ASceneBuiltInLuaIsDrawn) {
    run(kRedSpriteInAScaledView);
    _host.stepFrame();
    EXPECT_EQ(testsupport::boundsOfNot(testsupport::readFrame(), rgba(0, 0, 0)), kRedSpriteBounds);
    EXPECT_EQ(run("return cc.Director:getInstance():getWinSize().width"), values({"32"}));
}

// Each setter's value is read back through its getter, so a binding that drops or mangles an
// argument shows up as a mismatch in the list.
TEST_F(EngineNodesLua, GettersGiveWhatTheSettersSet) {
    EXPECT_EQ(run(R"(
        local node = cc.Node:create()
        node:setAnchorPoint({x = 0.25, y = 1})
        node:setContentSize({width = 30, height = 40})
        node:setScaleX(2)
        node:setScaleY(3)
        node:setRotation(45)
        node:setColor({r = 1, g = 2, b = 3})
        node:setOpacity(128)
        node:setCameraMask(4)
        node:setLocalZOrder(-7)
        node:setTag(99)
        node:setPositionY(12)
        local a, s, c = node:getAnchorPoint(), node:getContentSize(), node:getColor()
        return a.x, a.y, s.width, s.height, node:getScaleX(), node:getScaleY(),
            node:getRotation(), c.r, c.g, c.b, node:getOpacity(), node:getCameraMask(),
            node:getLocalZOrder(), node:getTag(), node:getPositionY()
    )"),
              values({"0.25", "1", "30", "40", "2", "3", "45", "1", "2", "3", "128", "4", "-7",
                      "99", "12"}));
}

// children[1] is the scene's default camera, which comes before the added sprite, so there are 2
// children. The sprite's texture reports the 4 x 2 image, and createWithTexture(nil) gives nil
// rather than a sprite.
TEST_F(EngineNodesLua, ChildrenAndParentsComeBackUnderTheirOwnTypes) {
    EXPECT_EQ(run(R"(
        local scene = cc.Director:getInstance():getRunningScene()
        local texture = cc.Director:getInstance():getTextureCache():addImage("red.png")
        local sprite = cc.Sprite:createWithTexture(texture)
        scene:addChild(sprite, 3, 77)
        local children = scene:getChildren()
        return tolua.type(children[1]), tolua.type(children[2]), #children,
            tolua.type(scene:getChildByTag(77)), tolua.type(sprite:getParent()),
            tolua.type(sprite:getTexture()), sprite:getTexture():getPixelsWide(),
            texture:getPixelsHigh(), cc.Sprite:createWithTexture(nil) == nil
    )"),
              values({"cc.Camera", "cc.Sprite", "2", "cc.Sprite", "cc.Scene", "cc.Texture2D", "4",
                      "2", "true"}));
}

// Worked case: the child sits at the origin of a parent at (100, 50) with scale 2. Its point (3,
// 4) maps to (100 + 2*3, 50 + 2*4) = (106, 58), and the reverse conversion gives back (3, 4). The
// orthographic camera spans twice the window size, so the window-size corner projects to half the
// window width, giving the ratio 2.
TEST_F(EngineNodesLua, WorldSpaceAndCameraProjection) {
    EXPECT_EQ(run(R"(
        local parent = cc.Node:create()
        parent:setPosition(100, 50)
        parent:setScale(2)
        local child = cc.Node:create()
        parent:addChild(child)
        local w = child:convertToWorldSpace({x = 3, y = 4})
        local n = child:convertToNodeSpace({x = 106, y = 58})
        local size = cc.Director:getInstance():getWinSize()
        local camera = cc.Camera:createOrthographic(size.width * 2, size.height * 2, 1, 1000)
        local p = camera:projectGL({x = size.width, y = size.height, z = 0})
        return w.x, w.y, n.x, n.y, size.width / p.x
    )"),
              values({"106", "58", "3", "4", "2"}));
}

// One load can succeed and one cannot. The missing file's callback records tostring(nil). The
// capture is asked to write s.png, and its callback records success and the path.
TEST_F(EngineNodesLua, AsyncImagesAndCapturesCallBackOnce) {
    run(R"(
        loads, captures = {}, {}
        local cache = cc.Director:getInstance():getTextureCache()
        cache:addImageAsync("red.png", function(texture) loads[#loads + 1] = tolua.type(texture) end)
        cache:addImageAsync("missing.png", function(texture) loads[#loads + 1] = tostring(texture) end)
        cc.utils:captureScreen(function(ok, path) captures[#captures + 1] = {ok, path} end, "s.png")
    )");
    // Waits until both load callbacks have run, with no fixed frame count.
    ASSERT_TRUE(
        testsupport::stepFramesUntil(_host, [&] { return run("return #loads")[0] == "2"; }));
    // Extra frames give a repeated callback a chance to show up in the counts, which must stay at
    // 2 loads and 1 capture.
    _host.stepFrame(3);
    std::vector<std::string> loads = run("return loads[1], loads[2], #loads, #captures");
    // The two loads may finish in either order. Sorting the first two places "cc.Texture2D" before
    // "nil" by byte order, so the comparison does not depend on timing.
    std::sort(loads.begin(), loads.begin() + 2);
    EXPECT_EQ(loads, values({"cc.Texture2D", "nil", "2", "1"}));
    // The capture lands under the writable path with the requested name.
    EXPECT_EQ(run("return captures[1][1], captures[1][2]"),
              values({"true", (FileUtils::getInstance()->getWritablePath() + "s.png").c_str()}));
}

// The file holds a NUL byte and a 0xff byte. Lua must see all 4 bytes, byte 2 as 0 and byte 4 as
// 255, and a missing file must give nil.
TEST_F(EngineNodesLua, FileDataKeepsEveryByte) {
    // The explicit length of 4 keeps the embedded NUL, which a plain C-string constructor would
    // stop at.
    _host.root().write("bytes.bin", std::string("a\0b\xff", 4));
    EXPECT_EQ(run("local d = cc.FileUtils:getInstance():getDataFromFile('bytes.bin') "
                  "return #d, d:byte(2), d:byte(4), "
                  "cc.FileUtils:getInstance():getDataFromFile('none.bin') == nil"),
              values({"4", "0", "255", "true"}));
}

// Three kinds of failure each give a message naming the binding: a wrong argument count, an
// argument of the wrong type, and a resolution policy of 9 that the view binding refuses.
TEST_F(EngineNodesLua, WrongCountsAndArgumentsRaiseTheBindingsNames) {
    const auto result = _host.runLua("cc.Node:create():setRotation()");
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("cc.Node:setRotation has wrong number of arguments: 0, was "
                                "expecting 1 \n"),
              std::string::npos)
        << result.error;
    const auto invalid = _host.runLua("cc.Sprite:create():setTextureRect('x')");
    EXPECT_NE(
        invalid.error.find("invalid arguments in function 'lua_cocos2dx_Sprite_setTextureRect'"),
        std::string::npos)
        << invalid.error;
    const auto policy = _host.runLua(
        "cc.Director:getInstance():getOpenGLView():setDesignResolutionSize(10, 10, 9)");
    EXPECT_NE(policy.error.find("lua_cocos2dx_GLView_setDesignResolutionSize"), std::string::npos);
}

// A size that is no positive finite float is refused for the frame and passed over for the
// design; the view keeps drawing at the sizes it had.
TEST_F(EngineNodesLua, NonFiniteViewSizesChangeNothing) {
    // The sprite scene fixes the frame at 64 wide and the design at 24 high. Every case below must
    // leave those sizes and the drawn bounds unchanged.
    run(kRedSpriteInAScaledView);
    // As Lua expressions these are NaN, positive and negative infinity, and a number beyond the
    // float range.
    for (const char* size : {"0/0", "1/0", "-1/0", "1e300"}) {
        // The text is left open so it can close with ")" for the frame call or with ", 0)" for the
        // design call.
        const std::string sizes = std::string("(") + size + ", " + size;
        const auto frame =
            _host.runLua("cc.Director:getInstance():getOpenGLView():setFrameSize" + sizes + ")");
        EXPECT_NE(
            frame.error.find("invalid arguments in function 'lua_cocos2dx_GLView_setFrameSize'"),
            std::string::npos)
            << size;
        // No error is checked here: run ignores the design call's outcome, and the check that
        // follows shows the sizes were kept.
        run("cc.Director:getInstance():getOpenGLView():setDesignResolutionSize" + sizes + ", 0)");
        EXPECT_EQ(run("local view = cc.Director:getInstance():getOpenGLView() "
                      "return view:getFrameSize().width, view:getDesignResolutionSize().height"),
                  values({"64", "24"}))
            << size;
        // Redrawing proves the view still draws at the kept sizes, not only that its getters
        // report them.
        _host.stepFrame();
        EXPECT_EQ(testsupport::boundsOfNot(testsupport::readFrame(), rgba(0, 0, 0)),
                  kRedSpriteBounds)
            << size;
    }
}

// Nodes that the engine destroyed leave handles that reach nothing: an autoreleased sprite that
// nothing kept, a frame later, and a child removed with cleanup. Their methods raise the error
// of a missing object, as nil does.
TEST_F(EngineNodesLua, MethodsOfDestroyedNodesRaiseAnError) {
    // The start-up makes the Lua engine the engine's script engine, which hears of destructions.
    _host.launch();
    // dropped is autoreleased and kept by nothing. parent is retained so that it outlives the
    // frame. child is kept only by parent.
    run("dropped = cc.Sprite:create() parent = cc.Node:create() parent:retain() "
        "child = cc.Sprite:create() parent:addChild(child)");
    // Stepping the frame drains the autorelease pool, which destroys dropped.
    _host.stepFrame();
    // After that frame only the parent holds the child, so removing it with cleanup destroys it.
    run("parent:removeChild(child, true)");
    // The last two cases pass nil and the class table itself as self. Both must fail the same way
    // as a destroyed node's handle.
    const struct {
        const char* chunk;
        const char* error;
    } cases[] = {
        {"dropped:setPosition(1, 2)", "invalid 'cobj' in function 'lua_cocos2dx_Node_setPosition'"},
        {"child:getParent()", "invalid 'cobj' in function 'lua_cocos2dx_Node_getParent'"},
        {"child:setTexture('red.png')",
         "invalid 'cobj' in function 'lua_cocos2dx_Sprite_setTexture'"},
        {"cc.Node.getTag(nil)", "invalid 'cobj' in function 'lua_cocos2dx_Node_getTag'"},
        {"cc.Node:getTag()", "invalid 'cobj' in function 'lua_cocos2dx_Node_getTag'"},
    };
    for (const auto& c : cases) {
        const testsupport::LuaResult result = _host.runLua(c.chunk);
        EXPECT_FALSE(result.ok) << c.chunk;
        EXPECT_NE(result.error.find(c.error), std::string::npos) << c.chunk << ": " << result.error;
    }
    // The parent itself is still alive and lists no children, which confirms the removal.
    EXPECT_EQ(run("return parent:getChildrenCount()"), values({"0"}));
    // Balances the retain above so that the parent can be destroyed.
    run("parent:release()");
}
