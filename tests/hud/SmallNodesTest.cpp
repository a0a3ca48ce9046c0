/*
 * Exercises small game-side nodes through the shared HUD harness: a texture that keeps its own
 * RGBA buffer, is painted a pixel, square or disc at a time and is uploaded on request; an
 * underline that moves between parents; a sprite that calls a Lua handler; and a move action that
 * reports each step to a Lua function. Pixel checks read the texture's buffer directly, with y
 * counted up from its last row, and one test reads a drawn frame instead. The Lua tests drive the
 * generated bindings and match their exact count and type error texts.
 */
#include "ActorMoveTo.h"
#include "CCActionManager.h"
#include "CustomTexture2D.h"
#include "HudTestSupport.h"
#include "LuaSprite.h"
#include "UnderLineComponent.h"
#include "tolua_fix.h"
#include "ui/UIText.h"

#include <climits>
#include <cmath>

using namespace cocos2d;

namespace {

// Adds buffer-reading helpers to the HUD fixture; both are static and touch only the texture they
// are given.
class SmallNodesTest : public HudTest {
protected:
    // The RGBA bytes of pixel (x, y), y counted upward from the last buffer row.
    static Color4B at(const CustomTexture2D* texture, int x, int y) {
        // Buffer row = height − 1 − y, four bytes a pixel; in an 8 x 4 texture (0, 0) starts at
        // byte (0 + 8 · 3) · 4 = 96. Nothing checks x or y, so callers keep them inside the
        // texture.
        const uint8_t* p =
            texture->getPixels() + (x + texture->getWidth() * (texture->getHeight() - 1 - y)) * 4;
        return Color4B(p[0], p[1], p[2], p[3]);
    }
    // Counts pixels whose four bytes differ from the background; 0 means the whole texture is that
    // colour.
    static int painted(const CustomTexture2D* texture, const Color4B& background) {
        int count = 0;
        for (int y = 0; y < texture->getHeight(); ++y) {
            for (int x = 0; x < texture->getWidth(); ++x)
                count += !(at(texture, x, y) == background);
        }
        return count;
    }
};

const Color4B kBlack(0, 0, 0, 255);
const Color4B kRed(255, 0, 0, 255);

} // namespace

TEST_F(SmallNodesTest, PixelTextureSizes) {
    // Each pair is a width and height that create must answer with null: a zero or negative side,
    // INT_MIN, a width of 16385 and a height of INT_MAX.
    const int refused[][2] = {{0, 4}, {4, 0}, {-1, 4}, {4, INT_MIN}, {16385, 1}, {1, INT_MAX}};
    for (const auto& size : refused)
        EXPECT_EQ(CustomTexture2D::create(size[0], size[1], kBlack), nullptr)
            << size[0] << "x" << size[1];
    CustomTexture2D* texture = CustomTexture2D::create(64, 32, kRed);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getContentSize(), Size(64, 32));
    EXPECT_EQ(texture->getPixelsWide(), 64);
    // Every pixel starts in the colour given to create, which the texture also keeps as its reset
    // colour.
    EXPECT_EQ(painted(texture, kRed), 0);
    EXPECT_EQ(texture->getResetColor(), kRed);
}

TEST_F(SmallNodesTest, SetDataAddressesRowsFromTheBottomAndChecksOnlyTheIndex) {
    CustomTexture2D* texture = CustomTexture2D::create(8, 4, kBlack);
    const Color4B mark(1, 2, 3, 4);
    // (0, 0) lands in the last buffer row, so its alpha byte is at (3 · 8) · 4 + 3.
    texture->SetData(0, 0, mark);
    EXPECT_EQ(texture->getPixels()[(3 * 8) * 4 + 3], 4); // first pixel of the last row
    // The flat index 8 + 8 · (3 − 3) = 8 is inside the 32-pixel buffer, so an x past the width is
    // not refused.
    texture->SetData(8, 3, mark);                         // wraps to the first pixel of row 1
    EXPECT_EQ(texture->getPixels()[(1 * 8) * 4], 1);
    // y = 4 gives buffer row −1 and a negative index, which is refused with a warning; INT_MAX,
    // INT_MIN on the next line is refused as well.
    texture->SetData(0, 4, mark);
    texture->SetData(INT_MAX, INT_MIN, mark);
    // The warning shows x and the buffer row it worked out, 3 − 4 = −1.
    EXPECT_TRUE(harness.log().contains("SetData warning!!!0, -1"));
    // Two writes landed; both refused calls left the buffer as it was.
    EXPECT_EQ(painted(texture, kBlack), 2);
}

TEST_F(SmallNodesTest, SquaresCoverHalfOpenSpans) {
    struct Case {
        int x, y, size;
        int x0, x1, y0, y1; // painted columns x0..x1 and rows y0..y1, both included; x1 < x0: none
    };
    // Going by these cases, a square covers columns x − size/2 up to but not including x + size/2
    // and buffer rows b − size/2 up to b + size/2 with b = 15 − y, stopping before column 31 and
    // buffer row 15. Size 4 at (10, 10): columns 8..11, buffer rows 3..6, upward rows 9..12, 16
    // pixels. Size 3 halves to 1 and paints 2 x 2; size 1 halves to 0 and paints nothing. A centre
    // off the texture, a negative size or an extreme x paints nothing.
    const Case cases[] = {
        {10, 10, 1, 1, 0, 0, 0},     {10, 10, 3, 9, 10, 10, 11}, {10, 10, 4, 8, 11, 9, 12},
        {0, 0, 4, 0, 1, 1, 2},       {31, 10, 4, 29, 30, 9, 12}, {10, 15, 4, 8, 11, 14, 15},
        {32, 5, 4, 1, 0, 0, 0},      {10, 10, -4, 1, 0, 0, 0},   {INT_MAX, 1, 8, 1, 0, 0, 0},
        {INT_MIN, 2, 8, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " size " << c.size);
        CustomTexture2D* texture = CustomTexture2D::create(32, 16, kBlack);
        texture->SetSquareData(c.x, c.y, c.size, kRed);
        // Both spans are inclusive, so the count is their product; x1 < x0 marks an empty square.
        const int expected = c.x1 < c.x0 ? 0 : (c.x1 - c.x0 + 1) * (c.y1 - c.y0 + 1);
        EXPECT_EQ(painted(texture, kBlack), expected);
        if (expected > 0) {
            // The two corners pin where the square lies, not just its size.
            EXPECT_EQ(at(texture, c.x0, c.y0), kRed);
            EXPECT_EQ(at(texture, c.x1, c.y1), kRed);
        }
    }
}

TEST_F(SmallNodesTest, DiscsFadeToTheResetColourAndMergeBrighterAndClearer) {
    CustomTexture2D* texture = CustomTexture2D::create(32, 32, Color4B(0, 0, 0, 200));
    // Within the radius each pixel is colour · (1 − k) + reset · k with k = (d / radius)², so the
    // centre is the disc colour and the rim the reset colour.
    texture->SetCircleData(16, 16, 5, Color4B(200, 100, 0, 0));
    EXPECT_EQ(at(texture, 16, 16), Color4B(200, 100, 0, 0));
    EXPECT_EQ(at(texture, 11, 16), Color4B(0, 0, 0, 200)); // d = 5: the reset colour
    EXPECT_EQ(at(texture, 16, 22), Color4B(0, 0, 0, 200)); // outside the disc
    const Color4B halfway = at(texture, 16, 13); // d = 3, k = 0.36: about 64 % of the colour
    EXPECT_NEAR(halfway.r, 128, 1);
    EXPECT_NEAR(halfway.g, 64, 1);
    // Alpha: 0 · 0.64 + 200 · 0.36 = 72, the reset colour's alpha showing through.
    EXPECT_NEAR(halfway.a, 72, 1);

    // At (16, 13) this disc alone gives green 250 · 0.64 = 160 and alpha 100 · 0.64 + 200 · 0.36 =
    // 136; the merge keeps red 128 from the first disc, green 160 and the smaller alpha 72.
    texture->SetCircleData(19, 13, 5, Color4B(0, 250, 0, 100));
    // Where both discs lie: the larger red, green and blue, the smaller alpha.
    const Color4B merged = at(texture, 16, 13); // d = 3 from the second centre as well
    EXPECT_EQ(merged.r, halfway.r);
    EXPECT_NEAR(merged.g, 160, 1);
    EXPECT_EQ(merged.a, halfway.a);
    // Only the second disc: it fades towards the reset colour as the first did.
    EXPECT_EQ(at(texture, 23, 13).r, 0);
}

// initWithData rebuilds the engine texture at 16 x 16 while the buffer stays 4 x 4, and
// UpdateTexture must then leave the engine texture alone.
TEST_F(SmallNodesTest, UpdateTextureOnlyWhileTheTextureMatchesItsBuffer) {
    CustomTexture2D* texture = CustomTexture2D::create(4, 4, kBlack);
    // Sizes still match here, so this upload goes through.
    texture->UpdateTexture();
    // Made again at another size and colour through the engine texture's own method.
    const Color4B green(0, 255, 0, 255);
    std::vector<uint8_t> other;
    for (int i = 0; i < 16 * 16; ++i)
        other.insert(other.end(), {green.r, green.g, green.b, green.a});
    ASSERT_TRUE(texture->initWithData(other.data(), static_cast<ssize_t>(other.size()),
                                      Texture2D::PixelFormat::RGBA8888, 16, 16, Size(16, 16)));
    Sprite* sprite = Sprite::createWithTexture(texture);
    sprite->setAnchorPoint(Vec2::ZERO);
    sprite->setPosition(Vec2(300, 300));
    scene()->addChild(sprite);
    // Only the 4 x 4 buffer changes; nothing reaches the screen without an upload.
    texture->SetData(0, 0, kRed);
    texture->UpdateTexture(); // refused: the buffer is 4 x 4
    EXPECT_EQ(texture->getPixelsWide(), 16);
    const Frame frame = drawFrame();
    // The sprite's 16 x 16 square sits at (300, 300) from its corner; all of it still green shows
    // neither the red mark nor the small buffer was uploaded.
    int stillGreen = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x)
            stillGreen += frame.at(300 + x, 300 + y) == green;
    }
    EXPECT_EQ(stillGreen, 16 * 16);
}

TEST_F(SmallNodesTest, UnderlineAttachesOnceWhereverItGoes) {
    UnderLineComponent* line = UnderLineComponent::create();
    Node* first = Node::create();
    Node* second = Node::create();
    scene()->addChild(first);
    scene()->addChild(second);
    // A null parent is ignored and the line stays unattached.
    line->attachToNode(nullptr);
    EXPECT_EQ(line->getParent(), nullptr);
    line->attachToNode(first);
    EXPECT_EQ(line->getParent(), first);
    // The line sits at (0, 2) in its parent; attaching again, with a colour, moves it, empties the
    // old parent and keeps that offset.
    EXPECT_EQ(line->getPosition(), Vec2(0, 2));
    line->attachToNode(second, Color3B(0, 255, 0));
    EXPECT_EQ(line->getParent(), second);
    EXPECT_TRUE(first->getChildren().empty());
    EXPECT_EQ(line->getPosition(), Vec2(0, 2));

    // Itself and its descendants cannot take it.
    Node* below = Node::create();
    line->addChild(below);
    // Attaching to itself or its own child would loop the parent chain; both calls are ignored.
    line->attachToNode(line);
    line->attachToNode(below);
    EXPECT_EQ(line->getParent(), second);
    frame();
}

TEST_F(SmallNodesTest, LuaSpriteCallsTheLastHandlerOnceAfterItIsCutOff) {
    // create accepts three extra arguments here; the second registration replaces the first, and
    // the quiet sprite drops its handler before anything can call it.
    const auto values = harness.runLuaValues(R"(
        calls = ""
        local sprite = LuaSprite:create(1, 2, 3)
        local kind = tolua.type(sprite)
        sprite:RegisterLuaHandler(function() calls = calls .. "first" end)
        sprite:RegisterLuaHandler(function()
            calls = calls .. "second"
            reachable = pcall(sprite.RegisterLuaHandler, sprite, print)
        end)
        local quiet = LuaSprite:new()
        quiet:RegisterLuaHandler(function() calls = calls .. "quiet" end)
        quiet:CleanupLuaHandler()
        return kind, tolua.type(quiet)
    )");
    EXPECT_EQ(values, (std::vector<std::string>{"LuaSprite", "LuaSprite"}));
    // Nothing holds either sprite, so the frames drain them; only the last handler runs, once, and
    // by then calling a method on its sprite fails, so reachable is false.
    frame(2);
    EXPECT_EQ(harness.runLuaValues("return calls, reachable"),
              (std::vector<std::string>{"second", "false"}));
}

TEST_F(SmallNodesTest, LuaSpriteKeepsItsBlendFunctionWhenItsTextureChanges) {
    // A texture without premultiplied alpha: a plain sprite changes its blend function for it.
    CustomTexture2D* straight = CustomTexture2D::create(2, 2, kRed);
    ASSERT_FALSE(straight->hasPremultipliedAlpha());
    Sprite* plain = Sprite::create();
    plain->setTexture(straight);
    ASSERT_EQ(plain->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);

    LuaSprite* initial = LuaSprite::create();
    initial->setTexture(straight);
    // Left alone, a LuaSprite keeps the premultiplied blend function a plain sprite gives up for
    // this texture; a blend function set first survives as well.
    EXPECT_EQ(initial->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    LuaSprite* set = LuaSprite::create();
    set->setBlendFunc(BlendFunc::ADDITIVE);
    set->setTexture(straight);
    EXPECT_EQ(set->getBlendFunc(), BlendFunc::ADDITIVE);
}

TEST_F(SmallNodesTest, ABindingThatDestroysALuaSpriteStillReturnsItsResults) {
    // holder is retained so it outlives removeAllChildren, which destroys the sprite and runs its
    // handler; the binding must still return holder itself.
    const auto values = harness.runLuaValues(R"(
        local holder = cc.Node:create()
        local sprite = LuaSprite:create()
        holder:addChild(sprite)
        sprite:RegisterLuaHandler(function() local a, b, c = 1, 2, 3 end)
        holder:retain()
        local kept = holder:removeAllChildren()
        holder:release()
        return kept == holder
    )");
    EXPECT_EQ(values, std::vector<std::string>{"true"});
}

TEST_F(SmallNodesTest, LuaSpriteCountsItsArguments) {
    // The count error text ends in a space and a newline, which the match includes.
    const auto result = harness.runLua("LuaSprite:new(1)");
    EXPECT_NE(result.error.find("LuaSprite:LuaSprite has wrong number of arguments: 1, was "
                                "expecting 0 \n"),
              std::string::npos)
        << result.error;
    EXPECT_NE(harness.runLua("LuaSprite:create():RegisterLuaHandler()")
                  .error.find("LuaSprite:RegisterLuaHandler has wrong number of arguments: 0, "
                              "was expecting 1 \n"),
              std::string::npos);
    // CleanupLuaHandler does not check its count: two extra arguments still succeed.
    EXPECT_TRUE(harness.runLua("LuaSprite:create():CleanupLuaHandler(1, 2)").ok);
}

namespace {

// Runs an ActorMoveTo of 1 s to (100, 50) on a node at (0, 0) whose Lua function records each
// report and, when follow is set, moves the node there; between() runs between the two steps.
std::string moveReports(testsupport::HostHarness& harness, bool follow,
                        const std::function<void(Node*)>& between = [](Node*) {},
                        int handlerOverride = -1) {
    // report records each "x,y" and moves target only when follow is true; target is retained in
    // Lua until the release at the end.
    harness.runLuaValues(std::string("reports = {} follow = ") + (follow ? "true" : "false") + R"(
        target = cc.Node:create()
        target:retain()
        target:setPosition(0, 0)
        function report(x, y)
            reports[#reports + 1] = string.format("%g,%g", x, y)
            if follow then target:setPosition(x, y) end
        end
    )");
    lua_State* L = harness.luaState();
    lua_getglobal(L, "target");
    auto* target = static_cast<Node*>(tolua_tousertype(L, -1, nullptr));
    lua_getglobal(L, "report");
    // A reference to report is taken unless the caller passes a handler id; with 0 no report is
    // expected.
    const int handler = handlerOverride >= 0 ? handlerOverride : toluafix_ref_function(L, -1, 0);
    // Pops target and report, leaving the stack as it was.
    lua_pop(L, 2);
    ActorMoveTo* action = ActorMoveTo::create(Vec2(100, 50), handler, 1.0f);
    action->startWithTarget(target);
    action->update(0.5f);
    between(target);
    action->update(1.0f);
    // Drops the retain and global taken in Lua and joins the reports with spaces.
    return harness.runLuaValues("target:release() target = nil return table.concat(reports, ' ')")
        .at(0);
}

} // namespace

TEST_F(SmallNodesTest, ActorMoveToReportsWhereTheMoveWouldBe) {
    // Each report is start + (100, 50) · t, where start takes in any change of the target's
    // position since the last report. Not following: at t = 0.5 the report is (50, 25) but the
    // node stays at (0, 0), so start becomes (−50, −25) and t = 1 gives (50, 25) again. A shift of
    // (10, 0) between steps ends at (110, 50).
    EXPECT_EQ(moveReports(harness, true), "50,25 100,50");
    // A target that does not follow pulls the rest of the path back.
    EXPECT_EQ(moveReports(harness, false), "50,25 50,25");
    // A move made by someone else shifts every later report.
    EXPECT_EQ(moveReports(harness, true,
                          [](Node* target) { target->setPosition(target->getPosition() +
                                                                 Vec2(10, 0)); }),
              "50,25 110,50");
    EXPECT_EQ(moveReports(harness, true, [](Node*) {}, 0), "");
}

TEST_F(SmallNodesTest, ActorMoveToClonesWithItsOwnHandler) {
    harness.runLuaValues("calls = 0 function count() calls = calls + 1 end");
    lua_State* L = harness.luaState();
    lua_getglobal(L, "count");
    const int handler = toluafix_ref_function(L, -1, 0);
    lua_pop(L, 1);
    ActorMoveTo* original = ActorMoveTo::create(Vec2(3, 4), handler, 2.5f);
    // The clone takes its own reference to the same Lua function, a positive id other than the
    // original's.
    ActorMoveTo* copy = original->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDuration(), 2.5f);
    EXPECT_EQ(copy->getEndPosition(), Vec2(3, 4));
    EXPECT_GT(copy->getLuaHandler(), 0);
    EXPECT_NE(copy->getLuaHandler(), handler);
    copy->retain();
    // The frame drains the unretained original and its handler id; the retained copy still reaches
    // count once.
    frame(); // the original goes with its handler id
    Node* target = Node::create();
    copy->startWithTarget(target);
    copy->update(1.0f);
    copy->release();
    EXPECT_EQ(harness.runLuaValues("return calls"), std::vector<std::string>{"1"});
    EXPECT_EQ(ActorMoveTo::create(Vec2(), 0, std::nanf("")), nullptr);
}

TEST_F(SmallNodesTest, ActorMoveToFromLua) {
    // With a number in the handler's place create still makes an action, while the call with 1 / 0
    // and a table lacking y returns nil rather than raising.
    const auto values = harness.runLuaValues(R"(
        local quiet = ActorMoveTo:create(1, {x = 1, y = 1}, 5)
        return tolua.type(quiet), ActorMoveTo:create(1 / 0, {x = 1}, print),
               tolua.type(ActorMoveTo:new())
    )");
    EXPECT_EQ(values, (std::vector<std::string>{"ActorMoveTo", "nil", "ActorMoveTo"}));
    const struct {
        const char* chunk;
        const char* error;
    } failures[] = {
        {"ActorMoveTo:new(1)", "ActorMoveTo:ActorMoveTo has wrong number of arguments: 1, was "
                               "expecting 0 \n"},
        {"ActorMoveTo:create(1, {})",
         "ActorMoveTo:create has wrong number of arguments: 2, was expecting 3\n "},
        {"ActorMoveTo:create({}, {}, print)",
         "invalid arguments in function 'lua_mmorpg_actorCustomMoveTo_ActorMoveTo_create'"},
    };
    // Each chunk must fail with a message containing its text; the type error names the generated
    // binding function.
    for (const auto& failure : failures) {
        const auto result = harness.runLua(failure.chunk);
        EXPECT_NE(result.error.find(failure.error), std::string::npos) << result.error;
    }
}

TEST_F(SmallNodesTest, ARunningActorMoveToKeepsItsTargetAlive) {
    harness.runLuaValues("reports = 0 function reach() reports = reports + 1 end");
    lua_State* L = harness.luaState();
    lua_getglobal(L, "reach");
    const int handler = toluafix_ref_function(L, -1, 0);
    lua_pop(L, 1);
    // Nobody but the action holds the walker once the frame's pool drains.
    Node* walker = Node::create();
    walker->runAction(ActorMoveTo::create(Vec2(30, 0), handler, 0.05f));
    // runAction on a node that is not running leaves its actions paused, so the test resumes them
    // for the manager to step.
    Director::getInstance()->getActionManager()->resumeTarget(walker);
    frame(6);
    // Four reports over six frames show the walker, held only by its action, lived on.
    EXPECT_EQ(harness.runLuaValues("return reports"), std::vector<std::string>{"4"});
}

TEST_F(SmallNodesTest, ToolsUiFromLua) {
    // Colours cross as tables and missing fields are allowed; attachToNode, SetData and
    // UpdateTexture return their own object, and a zero width gives nil as in C++.
    const auto values = harness.runLuaValues(R"(
        local text = ccui.Text:create()
        text:setTextColor({r = 255, g = 0, b = 0, a = 128})
        local color = text:getTextColor()
        local line = UnderLineComponent:create()
        local texture = CustomTexture2D:create(4, 2, {r = 1})
        return tolua.type(text), color.r, color.a, tolua.type(line), line:init(),
               line:attachToNode(text) == line, line:attachToNode(nil) == line,
               tolua.type(texture), CustomTexture2D:create(0, 2, {}),
               texture:SetData(0, 0, {g = 9}) == texture, texture:UpdateTexture() == texture
    )");
    EXPECT_EQ(values, (std::vector<std::string>{"ccui.Text", "255", "128", "UnderLineComponent",
                                                "true", "true", "true", "CustomTexture2D", "nil",
                                                "true", "true"}));
    // A non-node argument to attachToNode yields the count message with 1 on both sides; the
    // messages also differ in where their space and newline fall.
    const struct {
        const char* chunk;
        const char* error;
    } failures[] = {
        {"UnderLineComponent:create():attachToNode(5)",
         "UnderLineComponent:attachToNode has wrong number of arguments: 1, was expecting 1 \n"},
        {"UnderLineComponent:create():attachToNode(cc.Node:create(), 3)",
         "UnderLineComponent:attachToNode has wrong number of arguments: 2, was expecting 1 \n"},
        {"UnderLineComponent:create(1)",
         "UnderLineComponent:create has wrong number of arguments: 1, was expecting 0\n "},
        {"CustomTexture2D:create(4, 4)",
         "CustomTexture2D:create has wrong number of arguments: 2, was expecting 3\n "},
        {"CustomTexture2D:create(4, 4, {}):SetData(1, 1)",
         "CustomTexture2D:SetData has wrong number of arguments: 2, was expecting 3 \n"},
        {"CustomTexture2D:create(4, 4, {}):SetSquareData(1, 1, 'x', {})",
         "invalid arguments in function 'lua_mmorpg_tools_ui_CustomTexture2D_SetSquareData'"},
        {"CustomTexture2D.ResetData(cc.Node:create(), {})",
         "invalid 'self' in function 'lua_mmorpg_tools_ui_CustomTexture2D_ResetData'"},
    };
    for (const auto& failure : failures) {
        const auto result = harness.runLua(failure.chunk);
        EXPECT_NE(result.error.find(failure.error), std::string::npos)
            << failure.chunk << ": " << result.error;
    }
}
