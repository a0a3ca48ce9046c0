/*
 * Checks, from Lua, bindings added to the engine: autorelease, byte-exact file reading, rich text
 * background setters, a shake action, the window extras of GLView, sprite-sheet loading with a
 * completion function, and texture-ext loading together with animation syncing. Most tests make
 * their own HostHarness, run chunks through runLuaValues or runLua, step frames, and read native
 * objects out of the tolua userdata. SheetCompletionLua writes a sample sheet and its PNG under
 * the resource root. Its request helper starts an async load whose Lua handler records the texture
 * type and a flag in CALLS. Error cases are compared by searching for the expected text inside the
 * returned error.
 */
#include "CCLuaEngine.h"
#include "FrameWait.h"
#include "HostHarness.h"
#include "SpriteSheetWriter.h"
#include "cocos2d.h"
#include "tolua_fix.h"
#include "ui/UIRichText.h"

#include <gtest/gtest.h>

extern "C" {
#include <lua.h>
}

using testsupport::HostHarness;
using Values = std::vector<std::string>;

namespace {

TEST(EngineAdditionsLua, AutoreleaseReturnsNothingAndNeverOverReleases) {
    HostHarness host;
    host.launch();
    // The created node holds one reference with one pending pool release, and the retain makes two
    // references. The first autorelease adds a second pending release and returns no values. A
    // third would exceed the two references, so it is refused, and the call with an argument
    // changes nothing. The count therefore stays 2.
    EXPECT_EQ(host.runLuaValues(R"(
        local node = cc.Node:create()            -- autoreleased once, one reference
        node:retain()                            -- two references
        local results = select('#', node:autorelease())
        node:autorelease()                       -- pool holds two releases: refused
        node:autorelease(1)                      -- arguments: nothing happens
        KEPT = node
        return results, node:getReferenceCount())"),
              (Values{"0", "2"}));
    // A refused or malformed call is reported in the log under the binding's name.
    EXPECT_TRUE(host.log().contains("cc.Ref:autorelease"));
    // The end of the frame drains the pool: two releases take the count from 2 to 0 and free the
    // node.
    host.stepFrame();
    lua_State* L = host.luaState();
    lua_getglobal(L, "KEPT");
    // The userdata holds the native pointer. It reads null once the object is freed, which proves
    // the node was released exactly as often as it was referenced.
    EXPECT_EQ(*static_cast<void**>(lua_touserdata(L, -1)), nullptr)
        << "both references went with the pool, once each";
    lua_pop(L, 1);
}

TEST(EngineAdditionsLua, GetDataFromFileExGivesTheExactBytesOrNil) {
    HostHarness host;
    // Embedded NUL bytes and a 0xff byte test that the returned string is neither cut short nor
    // re-encoded.
    host.root().write("data/bytes.bin", std::string("a\0b\0\xff", 5));
    host.root().write("data/empty.bin", "");
    const std::string folder = host.root().path() + "data/";
    // For bytes.bin, #d is 5, byte 2 is the NUL (0) and byte 5 is 0xff (255). Both a missing file
    // and an empty file give nil.
    EXPECT_EQ(host.runLuaValues("local files = cc.FileUtils:getInstance(); local d = files:"
                                "getDataFromFileEx([[" +
                                folder +
                                "bytes.bin]]); return #d, d:byte(2), d:byte(5), "
                                "files:getDataFromFileEx('missing.bin'), "
                                "files:getDataFromFileEx([[" +
                                folder + "empty.bin]])"),
              (Values{"5", "0", "255", "nil", "nil"}));
    // Zero arguments, two arguments and a table all raise the wrong-number error. The count
    // differs per case, so the prefix and the suffix are searched separately.
    for (const char* chunk : {"cc.FileUtils:getInstance():getDataFromFileEx()",
                              "cc.FileUtils:getInstance():getDataFromFileEx('a', 'b')",
                              "cc.FileUtils:getInstance():getDataFromFileEx({})"}) {
        auto result = host.runLua(chunk);
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find("cc.FileUtils:getDataFromFileEx has wrong number of "
                                    "arguments: "),
                  std::string::npos)
            << result.error;
        EXPECT_NE(result.error.find(", was expecting 1\n"), std::string::npos) << result.error;
    }
}

TEST(EngineAdditionsLua, RichTextBackgroundSettersReturnTheObject) {
    HostHarness host;
    // The colour table lacks b, and createWithXML returns nil for the unclosed "<b>".
    EXPECT_EQ(host.runLuaValues(R"(
        RICH = ccui.RichText:createWithXML("<font color='#102030'>hi</font>")
        local a = RICH:setBackgroundColor({r = 9, g = 8})
        local b = RICH:setBackgroundColorEnable(true)
        return tolua.type(RICH), a == RICH, b == RICH, ccui.RichText:createWithXML("<b>"))"),
              (Values{"ccui.RichText", "true", "true", "nil"}));
    // The native object is read directly to check what the setters stored.
    lua_State* L = host.luaState();
    lua_getglobal(L, "RICH");
    auto* richText = static_cast<cocos2d::ui::RichText*>(tolua_tousertype(L, -1, nullptr));
    lua_pop(L, 1);
    // The missing b component was taken as 0.
    EXPECT_EQ(richText->getBackgroundColor(), cocos2d::Color3B(9, 8, 0));
    EXPECT_TRUE(richText->isBackgroundColorEnabled());

    struct Case {
        const char* chunk;
        const char* error;
    };
    // Wrong counts give the wrong-number error, and wrong types name the generated
    // lua_cocos2dx_ui_RichText functions.
    for (const Case& c : {
             Case{"RICH:setBackgroundColor()", "ccui.RichText:setBackgroundColor has wrong number "
                                               "of arguments: 0, was expecting 1 \n"},
             Case{"RICH:setBackgroundColorEnable(true, 1)",
                  "ccui.RichText:setBackgroundColorEnable has wrong number of arguments: 2, was "
                  "expecting 1 \n"},
             Case{"RICH:setBackgroundColor(3)",
                  "invalid arguments in function 'lua_cocos2dx_ui_RichText_setBackgroundColor'"},
             Case{"RICH:setBackgroundColorEnable('on')",
                  "invalid arguments in function "
                  "'lua_cocos2dx_ui_RichText_setBackgroundColorEnable'"},
         }) {
        auto result = host.runLua(c.chunk);
        EXPECT_FALSE(result.ok) << c.chunk;
        EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
    }
}

TEST(EngineAdditionsLua, ActionShakeIsAnIntervalActionMadeFromTwoOrThreeNumbers) {
    HostHarness host;
    // Both two and three numbers make an action. A negative duration makes initWithDuration return
    // false.
    EXPECT_EQ(
        host.runLuaValues(R"(
        local two = cc.ActionShake:create(0.5, 4)
        local three = cc.ActionShake:create(0.5, 4, 2)
        local made = cc.ActionShake:new()
        return tolua.type(two), tolua.type(three), two:getDuration(), tolua.type(made),
               made:initWithDuration(1, 2, 3), made:initWithDuration(-1, 2, 3))"),
        (Values{"cc.ActionShake", "cc.ActionShake", "0.5", "cc.ActionShake", "true", "false"}));
    // A running scene and one frame are needed before nodes added to it run actions.
    host.runLuaValues("cc.Director:getInstance():runWithScene(cc.Scene:create())");
    host.stepFrame();
    EXPECT_EQ(host.runLuaValues(R"(
        NODE = cc.Node:create()
        cc.Director:getInstance():getRunningScene():addChild(NODE)
        NODE:setPosition(10, 20)
        NODE:runAction(cc.ActionShake:create(0.1, 5))
        return NODE:getNumberOfRunningActions())"),
              Values{"1"});
    // After twelve frames the 0.1 s shake has ended and the node has returned to exactly 10, 20.
    host.stepFrame(12);
    EXPECT_EQ(host.runLuaValues("return NODE:getNumberOfRunningActions(), NODE:getPosition()"),
              (Values{"0", "10", "20"}))
        << "back at its start when done";

    struct Case {
        const char* chunk;
        const char* error;
    };
    // The argument-count messages name 3 as the expected count for create and for
    // initWithDuration.
    for (const Case& c : {
             Case{"cc.ActionShake:create(1)",
                  "cc.ActionShake:create has wrong number of arguments: 1, was expecting 3\n "},
             Case{"cc.ActionShake:create(1, 2, 3, 4)",
                  "cc.ActionShake:create has wrong number of arguments: 4, was expecting 3\n "},
             Case{"cc.ActionShake:create(1, 'x')",
                  "invalid arguments in function 'lua_cocos2dx_ActionShake_create'"},
             Case{"cc.ActionShake:new(1)", "cc.ActionShake:ActionShake has wrong number of "
                                           "arguments: 1, was expecting 0 \n"},
             Case{"cc.ActionShake:new():initWithDuration(1, 2)",
                  "cc.ActionShake:initWithDuration has wrong number of arguments: 2, was "
                  "expecting 3 \n"},
             Case{"cc.ActionShake:new():initWithDuration(1, 2, {})",
                  "invalid arguments in function 'lua_cocos2dx_ActionShake_initWithDuration'"},
         }) {
        auto result = host.runLua(c.chunk);
        EXPECT_FALSE(result.ok) << c.chunk;
        EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
    }
}

// A view that counts the calls of the two window extras; it draws nothing.
class CountingView : public cocos2d::GLView {
public:
    // Counts of the two extras, read after the Lua calls.
    int fullscreenCalls = 0;
    int appNameCalls = 0;

    // Only counts the call, so no real window is switched.
    void setFullscreen() override { ++fullscreenCalls; }
    void setViewNameAsAppName() override {
        ++appNameCalls;
        // Calls the base as well, so the view name really changes and can be checked afterwards.
        GLView::setViewNameAsAppName();
    }

    // Stubs that let the director hold the view without any window or GL context.
    bool isOpenGLReady() override { return false; }
    void end() override {}
    void swapBuffers() override {}
    void pollEvents() override {}
    bool windowShouldClose() override { return false; }
    bool beginFrame(cocos2d::Renderer*) override { return false; }
    bool readFramePixels(std::vector<unsigned char>&, int&, int&) override { return false; }
};

TEST(EngineAdditionsLua, WindowExtrasCheckNothingAndReturnTheView) {
    HostHarness host;
    // The director keeps its own reference, so dropping this one hands ownership to it.
    auto* view = new CountingView();
    view->setViewName("test");
    cocos2d::Director::getInstance()->setOpenGLView(view);
    view->release();
    // Both extras ignore their arguments, whatever they are, and return the view itself.
    EXPECT_EQ(host.runLuaValues(R"(
        local view = cc.Director:getInstance():getOpenGLView()
        return view:setViewNameAsAppName(1, 2) == view, view:setFullscreen('any') == view)"),
              (Values{"true", "true"}));
    EXPECT_EQ(view->appNameCalls, 1);
    EXPECT_EQ(view->fullscreenCalls, 1);
    // The base implementation sets the name to the program's short invocation name.
    EXPECT_EQ(view->getViewName(), program_invocation_short_name);
}

// A sheet and its texture under the resource root, and a Lua function that records each
// completion as "<texture type>,<flag>" in CALLS.
class SheetCompletionLua : public testing::Test {
protected:
    // Every test starts with good.plist and good.png already on disk. record stores
    // tolua.type(texture), which is "nil" when no texture comes, followed by the flag.
    SheetCompletionLua() {
        const testsupport::SpriteSheetWriter sheet = testsupport::SpriteSheetWriter::sample(2);
        host.root().write("sheets/good.plist", sheet.plist("good.png"));
        host.root().write("sheets/good.png", testsupport::encodePng(sheet.texture()));
        host.runLuaValues(R"(
            SHEETS = cc.SpriteFrameCache:getInstance()
            CALLS = {}
            function record(texture, ok)
                CALLS[#CALLS + 1] = tolua.type(texture) .. "," .. tostring(ok)
            end)");
    }

    // Files under the resource root.
    std::string request(const std::string& sheet, const std::string& texture,
                        const std::string& handler = "record") {
        // Sheet and texture are passed as absolute paths. handler is spliced into the chunk as Lua
        // source, so callers can pass a global's name or a literal such as "{}". The result is
        // "true" when the call returns the cache itself.
        const std::string& root = host.root().path();
        return host
            .runLuaValues("return SHEETS:addSpriteFramesWithFileAsync([[" + root + sheet +
                          "]], [[" + root + texture + "]], " + handler + ") == SHEETS")
            .at(0);
    }

    // unpack turns CALLS into separate values, so an empty table gives an empty vector.
    std::vector<std::string> calls() { return host.runLuaValues("return unpack(CALLS)"); }

    // Asks the native cache whether the sheet at its absolute path is loaded.
    bool loaded(const std::string& sheet) {
        return cocos2d::SpriteFrameCache::getInstance()->isSpriteFramesWithFileLoaded(
            host.root().path() + sheet);
    }

    HostHarness host;
};

TEST_F(SheetCompletionLua, RunsOnceFromALaterFrameWithTheTextureOrNilAndTheFlag) {
    const struct {
        const char* sheet;
        const char* texture;
        const char* expected;
    } cases[] = {
        {"sheets/good.plist", "sheets/good.png", "cc.Texture2D,true"},
        {"sheets/missing.plist", "sheets/missing.png", "nil,false"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sheet);
        // Reset, so each case sees only its own completion.
        host.runLuaValues("CALLS = {}");
        EXPECT_EQ(request(c.sheet, c.texture), "true") << "returns the cache";
        EXPECT_EQ(calls(), Values{}) << "never inside the request";
        // Waits for the first call, then three more frames to show that no second call comes.
        ASSERT_TRUE(testsupport::stepFramesUntil(host, [&] { return !calls().empty(); }));
        host.stepFrame(3);
        EXPECT_EQ(calls(), Values{c.expected});
    }
    // The frames from good.plist stay in the cache, and the good case ran first.
    EXPECT_EQ(host.runLuaValues("return tolua.type(SHEETS:getSpriteFrame('plain.png'))"),
              Values{"cc.SpriteFrame"})
        << "the frames are in place when the completion runs";
}

TEST_F(SheetCompletionLua, TheHandlerIsReleasedAfterItsOneCall) {
    // HELD has weak keys, so it keeps track of ONCE without keeping it alive.
    host.runLuaValues(R"(
        HELD = setmetatable({}, {__mode = "k"})
        ONCE = function(texture, ok) record(texture, ok) end
        HELD[ONCE] = true)");
    request("sheets/good.plist", "sheets/good.png", "ONCE");
    host.runLuaValues("ONCE = nil");
    ASSERT_TRUE(testsupport::stepFramesUntil(host, [&] { return !calls().empty(); }));
    // After the single call and with the global cleared, the collection can remove ONCE only if
    // the binding dropped its reference.
    EXPECT_EQ(host.runLuaValues("collectgarbage() return next(HELD) == nil"), Values{"true"});
}

TEST_F(SheetCompletionLua, ANonFunctionOrARestartRunsNothing) {
    // A table as handler is accepted, and the load still goes ahead.
    EXPECT_EQ(request("sheets/good.plist", "sheets/good.png", "{}"), "true");
    ASSERT_TRUE(testsupport::stepFramesUntil(host, [&] { return loaded("sheets/good.plist"); }));
    host.stepFrame(3);
    EXPECT_EQ(calls(), Values{});

    // A second sheet name, so this load is not already satisfied by good.plist.
    host.root().write("sheets/again.plist",
                      testsupport::SpriteSheetWriter::sample(2).plist("good.png"));
    request("sheets/again.plist", "sheets/good.png");
    // The reset happens while the load is pending, with its handler referring to the old state.
    cocos2d::LuaEngine::getInstance()->resetLuaStack();
    // A new record in the fresh state would reveal any completion that still reached Lua.
    host.runLuaValues("CALLS = {} function record() CALLS[#CALLS + 1] = 'fresh state' end");
    ASSERT_TRUE(testsupport::stepFramesUntil(host, [&] { return loaded("sheets/again.plist"); }));
    host.stepFrame(3);
    EXPECT_EQ(calls(), Values{});
    // The dropped completion leaves nothing on the new state's stack.
    EXPECT_EQ(lua_gettop(host.luaState()), 0);
}

TEST(EngineAdditionsLua, TextureExtResultsSyncInfoAndTheirErrors) {
    HostHarness host;
    const testsupport::SpriteSheetWriter sheet = testsupport::SpriteSheetWriter::sample(2);
    host.root().write("sheets/good.plist", sheet.plist("good.png"));
    host.root().write("sheets/good.png", testsupport::encodePng(sheet.texture()));
    host.root().write("sheets/other.png", testsupport::encodePng(sheet.texture()));
    const std::string folder = host.root().path() + "sheets/";
    // The sheet loads with another texture given, and also with nil, where the texture the plist
    // names is used. A missing plist gives false. syncInfo returns the action, even when given
    // extra arguments.
    EXPECT_EQ(host.runLuaValues("FOLDER = [[" + folder + R"(]]
        SHEETS = cc.SpriteFrameCache:getInstance()
        local other = cc.Director:getInstance():getTextureCache():addImage(FOLDER .. "other.png")
        local given = SHEETS:addSpriteFramesWithTextureExt(FOLDER .. "good.plist", other)
        local onItsOwn = SHEETS:addSpriteFramesWithTextureExt(FOLDER .. "good.plist", nil)
        local missing = SHEETS:addSpriteFramesWithTextureExt(FOLDER .. "none.plist", other)
        ANIMATION = cc.Animation:createWithSpriteFrames({SHEETS:getSpriteFrame("plain.png"),
            SHEETS:getSpriteFrame("trimmed.png"), SHEETS:getSpriteFrame("rotated.png")}, 0.1, 100)
        local animate = cc.Animate:create(ANIMATION)
        return given, onItsOwn, missing, animate:syncInfo() == animate,
               animate:syncInfo(false, "ignored") == animate)"),
              (Values{"true", "true", "false", "true", "true"}));

    // Synced animations show the same frame however late each started; unsynced, two started
    // four frames apart (of six per image) would differ in most frames.
    host.runLuaValues(R"(
        local scene = cc.Scene:create()
        cc.Director:getInstance():runWithScene(scene)
        function sprite(animate)
            local s = cc.Sprite:create()
            scene:addChild(s)
            s:runAction(animate)
            return s
        end
        EARLY = sprite(cc.Animate:create(ANIMATION):syncInfo()))");
    // Four frames between the two starts.
    host.stepFrame(4);
    host.runLuaValues("LATE = sprite(cc.Animate:create(ANIMATION):syncInfo())");
    int together = 0;
    // Over 30 frames the late sprite must show the early one's frame every time.
    for (int i = 0; i < 30; ++i) {
        host.stepFrame();
        together +=
            host.runLuaValues("return LATE:getSpriteFrame() == EARLY:getSpriteFrame()").at(0) ==
            "true";
    }
    EXPECT_EQ(together, 30);

    struct Case {
        const char* chunk;
        const char* error;
    };
    // Even a wrong type is reported here with the wrong-number message, which shows the arguments
    // that were passed.
    for (const Case& c : {
             Case{"SHEETS:addSpriteFramesWithFileAsync('a.plist', 'a.png')",
                  "cc.SpriteFrameCache:addSpriteFramesWithFileAsync has wrong number of "
                  "arguments: 2, was expecting 3 \n"},
             Case{"SHEETS:addSpriteFramesWithFileAsync({}, 'a.png', print)",
                  "cc.SpriteFrameCache:addSpriteFramesWithFileAsync has wrong number of "
                  "arguments: 3, was expecting 3 \n"},
             Case{"SHEETS:addSpriteFramesWithTextureExt('a.plist')",
                  "cc.SpriteFrameCache:addSpriteFramesWithTextureExt has wrong number of "
                  "arguments: 1, was expecting 2 \n"},
             Case{"SHEETS:addSpriteFramesWithTextureExt('a.plist', cc.Node:create())",
                  "cc.SpriteFrameCache:addSpriteFramesWithTextureExt has wrong number of "
                  "arguments: 2, was expecting 2 \n"},
         }) {
        auto result = host.runLua(c.chunk);
        EXPECT_FALSE(result.ok) << c.chunk;
        EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
    }
}

} // namespace
