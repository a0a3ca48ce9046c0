#include "HostHarness.h"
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
    EXPECT_EQ(host.runLuaValues(R"(
        local node = cc.Node:create()            -- autoreleased once, one reference
        node:retain()                            -- two references
        local results = select('#', node:autorelease())
        node:autorelease()                       -- pool holds two releases: refused
        node:autorelease(1)                      -- arguments: nothing happens
        KEPT = node
        return results, node:getReferenceCount())"),
              (Values{"0", "2"}));
    EXPECT_TRUE(host.log().contains("cc.Ref:autorelease"));
    host.stepFrame();
    lua_State* L = host.luaState();
    lua_getglobal(L, "KEPT");
    EXPECT_EQ(*static_cast<void**>(lua_touserdata(L, -1)), nullptr)
        << "both references went with the pool, once each";
    lua_pop(L, 1);
}

TEST(EngineAdditionsLua, GetDataFromFileExGivesTheExactBytesOrNil) {
    HostHarness host;
    host.root().write("data/bytes.bin", std::string("a\0b\0\xff", 5));
    host.root().write("data/empty.bin", "");
    const std::string folder = host.root().path() + "data/";
    EXPECT_EQ(host.runLuaValues("local files = cc.FileUtils:getInstance(); local d = files:"
                                "getDataFromFileEx([[" +
                                folder +
                                "bytes.bin]]); return #d, d:byte(2), d:byte(5), "
                                "files:getDataFromFileEx('missing.bin'), "
                                "files:getDataFromFileEx([[" +
                                folder + "empty.bin]])"),
              (Values{"5", "0", "255", "nil", "nil"}));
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
    EXPECT_EQ(host.runLuaValues(R"(
        RICH = ccui.RichText:createWithXML("<font color='#102030'>hi</font>")
        local a = RICH:setBackgroundColor({r = 9, g = 8})
        local b = RICH:setBackgroundColorEnable(true)
        return tolua.type(RICH), a == RICH, b == RICH, ccui.RichText:createWithXML("<b>"))"),
              (Values{"ccui.RichText", "true", "true", "nil"}));
    lua_State* L = host.luaState();
    lua_getglobal(L, "RICH");
    auto* richText = static_cast<cocos2d::ui::RichText*>(tolua_tousertype(L, -1, nullptr));
    lua_pop(L, 1);
    EXPECT_EQ(richText->getBackgroundColor(), cocos2d::Color3B(9, 8, 0));
    EXPECT_TRUE(richText->isBackgroundColorEnabled());

    struct Case {
        const char* chunk;
        const char* error;
    };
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
    EXPECT_EQ(
        host.runLuaValues(R"(
        local two = cc.ActionShake:create(0.5, 4)
        local three = cc.ActionShake:create(0.5, 4, 2)
        local made = cc.ActionShake:new()
        return tolua.type(two), tolua.type(three), two:getDuration(), tolua.type(made),
               made:initWithDuration(1, 2, 3), made:initWithDuration(-1, 2, 3))"),
        (Values{"cc.ActionShake", "cc.ActionShake", "0.5", "cc.ActionShake", "true", "false"}));
    host.runLuaValues("cc.Director:getInstance():runWithScene(cc.Scene:create())");
    host.stepFrame();
    EXPECT_EQ(host.runLuaValues(R"(
        NODE = cc.Node:create()
        cc.Director:getInstance():getRunningScene():addChild(NODE)
        NODE:setPosition(10, 20)
        NODE:runAction(cc.ActionShake:create(0.1, 5))
        return NODE:getNumberOfRunningActions())"),
              Values{"1"});
    host.stepFrame(12);
    EXPECT_EQ(host.runLuaValues("return NODE:getNumberOfRunningActions(), NODE:getPosition()"),
              (Values{"0", "10", "20"}))
        << "back at its start when done";

    struct Case {
        const char* chunk;
        const char* error;
    };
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

TEST(EngineAdditionsLua, WindowExtrasCheckNothingAndReturnTheView) {
    HostHarness host;
    EXPECT_EQ(host.runLuaValues(R"(
        local view = cc.Director:getInstance():getOpenGLView()
        return view:setViewNameAsAppName(1, 2) == view, view:setFullscreen('any') == view)"),
              (Values{"true", "true"}));
    EXPECT_EQ(cocos2d::Director::getInstance()->getOpenGLView()->getViewName(),
              program_invocation_short_name);
}

} // namespace
