/*
 * Tests the Lua bindings of SpriteFrameCache, SpriteFrame, Sprite, Animation and Animate against a
 * sprite sheet generated for each test. The fixture empties the frame cache and writes a sheet
 * under the harness root. The sheet holds a plain frame "a.png" and a rotated, left-trimmed
 * "b.png" with the alias "b2.png", and its plist path is published as the Lua global `sheet`. The
 * tests load that sheet from Lua, read geometry back, build frames and animations and run one on a
 * C++ sprite, and check the messages of bad calls. TearDown destroys the cache again so that
 * frames do not carry over into the next test.
 */
#include "HostHarness.h"
#include "LuaBasicConversions.h"
#include "SpriteSheetWriter.h"
#include "cocos2d.h"

#include <gtest/gtest.h>

using namespace cocos2d;
using testsupport::HostHarness;
using testsupport::SheetFrame;
using testsupport::SpriteSheetWriter;

namespace {

class SpriteFramesLua : public ::testing::Test {
protected:
    void SetUp() override {
        // The cache is emptied first, so that frames left by an earlier test under the same names
        // or sheet path cannot satisfy the lookups here.
        SpriteFrameCache::destroyInstance();
        SpriteSheetWriter writer(3);
        writer.add("a.png", 8, 6);
        SheetFrame turned;
        turned.name = "b.png";
        turned.width = 10;
        turned.height = 4;
        turned.rotated = true;
        turned.trimLeft = 2;
        turned.aliases = {"b2.png"};
        writer.add(turned);
        // The writer is given a path without an extension; the global below appends ".plist",
        // which is the file that addSpriteFrames reads.
        _sheet = _host.root().path() + "ui/sheet";
        writer.write(_sheet);
        lua_pushstring(L(), (_sheet + ".plist").c_str());
        lua_setglobal(L(), "sheet");
    }
    void TearDown() override { SpriteFrameCache::destroyInstance(); }

    // This is the harness's own Lua state, so globals set through it, such as `sheet`, are visible
    // to chunks run through run().
    lua_State* L() const { return _host.luaState(); }
    std::vector<std::string> run(const std::string& chunk) { return _host.runLuaValues(chunk); }

    HostHarness _host;
    std::string _sheet;
};

} // namespace

// b.png is 10 by 4 with 2 trimmed off its left, so its rect is 8 by 4. Its offset x is 1, half the
// trim, and its original size stays 10 by 4. The alias b2.png resolves to a frame, and an unknown
// name gives nil.
TEST_F(SpriteFramesLua, ASheetsFramesReachLuaWithTheirGeometry) {
    EXPECT_EQ(run(R"(
        local cache = cc.SpriteFrameCache:getInstance()
        cache:addSpriteFrames(sheet)
        local b = cache:getSpriteFrame("b.png")
        local r, o, s = b:getRect(), b:getOffset(), b:getOriginalSize()
        return tolua.type(b), b:isRotated(), r.width, r.height, o.x, o.y, s.width, s.height,
               tolua.type(cache:getSpriteFrame("b2.png")), cache:getSpriteFrame("none.png"),
               cache:isSpriteFramesWithFileLoaded(sheet), tolua.type(b:getTexture())
    )"),
              (std::vector<std::string>{"cc.SpriteFrame", "true", "8", "4", "1", "0", "10", "4",
                                        "cc.SpriteFrame", "nil", "true", "cc.Texture2D"}));
    // This second chunk runs against the same cache. Removing by file drops that sheet's frames
    // and clears its loaded mark.
    EXPECT_EQ(run(R"(
        local cache = cc.SpriteFrameCache:getInstance()
        cache:removeSpriteFramesFromFile(sheet)
        return cache:getSpriteFrame("a.png"), cache:isSpriteFramesWithFileLoaded(sheet)
    )"),
              (std::vector<std::string>{"nil", "false"}));
}

TEST_F(SpriteFramesLua, FramesMadeInLuaAndAddedByName) {
    // The arguments to createWithTexture are a rect, a rotated flag, an offset and an original
    // size. `back == f` shows the cache hands back the same frame object. The sprite made by name
    // before the removal keeps its frame, while creating another one by name after the removal
    // gives nil.
    EXPECT_EQ(run(R"(
        local cache = cc.SpriteFrameCache:getInstance()
        cache:addSpriteFrames(sheet)
        local texture = cache:getSpriteFrame("a.png"):getTexture()
        local f = cc.SpriteFrame:createWithTexture(texture, {x = 1, y = 2, width = 3, height = 4},
                                                   true, {x = 0.5, y = -1}, {width = 5, height = 6})
        cache:addSpriteFrame(f, "mine")
        local back = cache:getSpriteFrame("mine")
        local r, o = back:getRect(), back:getOffset()
        local sprite = cc.Sprite:createWithSpriteFrameName("mine")
        cache:removeSpriteFrameByName("mine")
        return back == f, r.x, r.y, back:isRotated(), o.x, o.y, cache:getSpriteFrame("mine"),
               tolua.type(sprite), sprite:getSpriteFrame() == f,
               cc.Sprite:createWithSpriteFrameName("mine")
    )"),
              (std::vector<std::string>{"true", "1", "2", "true", "0.5", "-1", "nil", "cc.Sprite",
                                        "true", "nil"}));
}

TEST_F(SpriteFramesLua, AnAnimationBuiltInLuaPlaysOnASprite) {
    Scene* scene = Scene::create();
    // A running scene, stepped once, is needed so that the director updates actions on the sprite
    // added to it.
    Director::getInstance()->runWithScene(scene);
    _host.stepFrame();
    Sprite* sprite = Sprite::create();
    scene->addChild(sprite);
    // Lua holds no reference: the action runs before the frame ends.
    ASSERT_TRUE(_host
                    .runLua(R"(
        local cache = cc.SpriteFrameCache:getInstance()
        cache:addSpriteFrames(sheet)
        local animation = cc.Animation:createWithSpriteFrames(
            {cache:getSpriteFrame("a.png"), cache:getSpriteFrame("b.png")}, 0.25, 2)
        animation:setRestoreOriginalFrame(false)
        action = cc.Animate:create(animation)
    )")
                    .ok);
    // Two frames at 0.25 seconds each make one loop of 0.5 seconds. With 2 loops, the Animate
    // lasts 1 second.
    EXPECT_EQ(run("local a = action:getAnimation() "
                  "return tolua.type(action), a:getLoops(), a:getDelayPerUnit(), a:getDuration(), "
                  "action:getDuration(), a:getRestoreOriginalFrame()"),
              (std::vector<std::string>{"cc.Animate", "2", "0.25", "0.5", "1", "false"}));

    lua_getglobal(L(), "action");
    // tolua_tousertype takes the Animate out of the global's userdata so the C++ sprite can run
    // the action made in Lua; the pop restores the stack.
    sprite->runAction(static_cast<Action*>(tolua_tousertype(L(), -1, nullptr)));
    lua_pop(L(), 1);
    // One frame after runAction, the sprite shows the first animation frame.
    _host.stepFrame();
    EXPECT_EQ(sprite->getSpriteFrame(),
              SpriteFrameCache::getInstance()->getSpriteFrameByName("a.png"));
    // After more frames the animation has passed its first 0.25-second unit, and the sprite shows
    // the second frame.
    _host.stepFrame(16);
    EXPECT_EQ(sprite->getSpriteFrame(),
              SpriteFrameCache::getInstance()->getSpriteFrameByName("b.png"));
}

TEST_F(SpriteFramesLua, WrongCountsAndBadArgumentsRaiseTheirErrors) {
    const struct {
        const char* chunk;
        const char* error;
    } cases[] = {
        {"cc.Animation:createWithSpriteFrames({1}, 0.1)",
         "invalid arguments in function 'lua_cocos2dx_Animation_createWithSpriteFrames'"},
        {"cc.Animation:createWithSpriteFrames()", "cc.Animation:createWithSpriteFrames has wrong "
                                                  "number of arguments: 0, was expecting 3\n "},
        {"cc.Animate:create(nil)", "invalid arguments in function 'lua_cocos2dx_Animate_create'"},
        {"cc.SpriteFrameCache:getInstance():getSpriteFrame()",
         "cc.SpriteFrameCache:getSpriteFrame has wrong number of arguments: 0, was expecting 1 \n"},
        {"cc.SpriteFrameCache:getInstance():addSpriteFrames(sheet, {})",
         "invalid arguments in function 'lua_cocos2dx_SpriteFrameCache_addSpriteFrames'"},
        {"cc.SpriteFrame:createWithTexture(nil, {x = 0, y = 0, width = 1, height = 1})",
         "invalid arguments in function 'lua_cocos2dx_SpriteFrame_createWithTexture'"},
    };
    // Every call must fail, and its error must contain the expected binding message, including its
    // exact trailing whitespace.
    for (const auto& c : cases) {
        auto result = _host.runLua(c.chunk);
        EXPECT_FALSE(result.ok) << c.chunk;
        EXPECT_NE(result.error.find(c.error), std::string::npos) << c.chunk << ": " << result.error;
    }
}
