/*
 * Checks that a Lua state built by the host harness comes with LuaSocket, lfs and cjson preloaded,
 * and how cjson decodes null by default and with its option turned off. It also checks that
 * registration hooks run once the classes they need exist, in the first state and again after a
 * stack reset, and that the ccui.Widget binding behaves like a node and reports argument errors.
 * Each test makes its own HostHarness, runs a Lua chunk and compares the returned values as
 * strings.
 */
#include "CCLuaEngine.h"
#include "HostHarness.h"
#include "LuaRegistrationHooks.h"

#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
}

using testsupport::HostHarness;

// Each name is looked up in package.preload before require, so a module that require could only
// find on the search path does not pass. The first missing name is returned as a string, which
// then fails the EXPECT_EQ below.
TEST(Modules, LuaSocketAndFileSystemArePreloaded) {
    HostHarness host;
    // The last line gives two concrete results: socket.url escapes "a b" to "a%20b", and
    // lfs.currentdir is a function.
    auto result = host.runLua(R"(
        local names = { "socket.core", "mime.core", "ltn12", "mime", "socket", "socket.ftp",
                        "socket.headers", "socket.http", "socket.mbox", "socket.smtp",
                        "socket.tp", "socket.url", "lfs" }
        for _, name in ipairs(names) do
            if package.preload[name] == nil then return "not preloaded: " .. name end
            require(name)
        end
        return require("socket.url").escape("a b"), type(require("lfs").currentdir))");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.values, (std::vector<std::string>{"a%20b", "function"}));
}

// A malformed document is expected to come back as nil plus a string message, not as a raised
// error. A document that is only null decodes to nil, and decode_lua_nil() with no argument
// reports the current setting, true.
TEST(Modules, CjsonIsSafeAndDecodesNullToNilByDefault) {
    HostHarness host;
    auto result = host.runLua(R"(
        local cjson = require("cjson")
        local t = cjson.decode('{"a":null,"b":[1,null,3],"c":{"d":null,"e":1}}')
        local bad, message = cjson.decode('{oops')
        local whole = cjson.decode('null')
        return t.a, t.b[3], t.c.d, t.c.e, bad, type(message), whole, cjson.decode_lua_nil())");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.values,
              (std::vector<std::string>{"nil", "3", "nil", "1", "nil", "string", "nil", "true"}));
}

TEST(Modules, CjsonKeepsNullWhenTheOptionIsOff) {
    HostHarness host;
    // After decode_lua_nil(false), a null value comes back as the cjson.null sentinel. An instance
    // made by cjson.new() still reports true and still decodes [null] to nil, so the setting
    // belongs to one instance.
    auto result = host.runLua(R"(
        local cjson = require("cjson")
        cjson.decode_lua_nil(false)
        local t = cjson.decode('{"a":null}')
        local fresh = cjson.new()
        return t.a == cjson.null, fresh.decode_lua_nil(), fresh.decode('[null]')[1])");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.values, (std::vector<std::string>{"true", "true", "nil"}));
}

namespace {
// Records, in the state being built, which classes existed when it ran.
int recordCocos2dxHook(lua_State* L) {
    // luaL_getmetatable pushes the registry entry for the class name: a table once the class is
    // registered, nil before that. The boolean stored in a global can then be read back from Lua.
    luaL_getmetatable(L, "cc.Node");
    lua_pushboolean(L, lua_istable(L, -1));
    lua_setglobal(L, "hookSawNode");
    return 0;
}

int recordUiHook(lua_State* L) {
    luaL_getmetatable(L, "ccui.Widget");
    lua_pushboolean(L, lua_istable(L, -1));
    lua_setglobal(L, "hookSawWidget");
    // hookRuns is nil on the first run, and lua_tonumber of nil gives 0, so the first run stores
    // 1. This count is what shows how many times the hook ran in one state.
    lua_getglobal(L, "hookRuns");
    lua_pushnumber(L, lua_tonumber(L, -1) + 1);
    lua_setglobal(L, "hookRuns");
    return 0;
}
} // namespace

TEST(Modules, RegistrationHooksRunAfterTheirClassesInEveryBuiltState) {
    cocos2d::addLuaRegistration(cocos2d::LuaRegistrationHook::Cocos2dx, recordCocos2dxHook);
    cocos2d::addLuaRegistration(cocos2d::LuaRegistrationHook::Ui, recordUiHook);
    // The same Ui hook is added a second time. The expected hookRuns of "1" asserts that it still
    // runs only once per built state.
    cocos2d::addLuaRegistration(cocos2d::LuaRegistrationHook::Ui, recordUiHook);
    HostHarness host;
    EXPECT_EQ(host.runLuaValues("return hookSawNode, hookSawWidget, hookRuns"),
              (std::vector<std::string>{"true", "true", "1"}));
    // resetLuaStack builds a new state, so the globals written in the first one are gone. Seeing
    // "true" and "1" again shows the hooks ran afresh in the rebuilt state.
    cocos2d::LuaEngine::getInstance()->resetLuaStack();
    EXPECT_EQ(host.runLuaValues("return hookSawNode, hookRuns"),
              (std::vector<std::string>{"true", "1"}));
}

TEST(Modules, WidgetIsANodeInTheUiModule) {
    HostHarness host;
    // The widget's setters return the widget itself, so calls chain, and adding it to a cc.Node
    // parent raises that parent's child count to 1.
    auto result = host.runLua(R"(
        local widget = ccui.Widget:create()
        local chained = widget:setEnabled(false):setTouchEnabled(true)
        local parent = cc.Node:create()
        parent:addChild(widget)
        return tolua.type(widget), chained == widget, widget:isEnabled(),
               widget:isTouchEnabled(), parent:getChildrenCount())");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.values,
              (std::vector<std::string>{"ccui.Widget", "true", "false", "true", "1"}));

    struct Case {
        const char* chunk;
        const char* error;
    };
    // Each expected message is searched for as a substring of the error, and its surrounding
    // spaces and newline must match exactly.
    for (const Case& c :
         {Case{"ccui.Widget:create(1)",
               "ccui.Widget:create has wrong number of arguments: 1, was expecting 0\n "},
          Case{"ccui.Widget:create():setEnabled()",
               "ccui.Widget:setEnabled has wrong number of arguments: 0, was expecting 1 \n"},
          Case{"ccui.Widget:create():setTouchEnabled('yes')",
               "invalid arguments in function 'lua_cocos2dx_ui_Widget_setTouchEnabled'"}}) {
        auto failed = host.runLua(c.chunk);
        EXPECT_FALSE(failed.ok) << c.chunk;
        EXPECT_NE(failed.error.find(c.error), std::string::npos) << failed.error;
    }
}
