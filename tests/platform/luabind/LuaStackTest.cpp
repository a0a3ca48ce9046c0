/*
 * Checks LuaStack and LuaEngine on a host harness: print, function handlers, conversion of
 * results, error reporting, pushing objects, casts, handles cut off when objects die, per-state
 * slots and ScriptHandlerMgr handlers. Every test builds its own harness. Tests that need
 * destructions reported call launch first, which makes the Lua engine the engine's script engine.
 * Tests that replace the Lua state retain the old LuaStack before resetLuaStack and release it at
 * the end, so the retired state stays open while the checks run.
 */
#include "CCLuaEngine.h"
#include "HostHarness.h"
#include "LuaBasicConversions.h"
#include "LuaBridgeCtl.h"
#include "LuaScriptHandlerMgr.h"
#include "cocos2d.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

using namespace cocos2d;
using testing::EndsWith;
using testsupport::HostHarness;

namespace {
// Builds the expected list from literals to compare with the string values the harness returns.
std::vector<std::string> values(std::initializer_list<const char*> list) {
    return std::vector<std::string>(list.begin(), list.end());
}

// Fetched on every call because resetLuaStack replaces the engine's stack.
LuaStack* stack() {
    return LuaEngine::getInstance()->getLuaStack();
}

// What a chunk writes to standard output while it runs.
std::string standardOutputOf(HostHarness& host, const std::string& chunk) {
    // Flushing before the redirect keeps output already buffered out of the capture. Descriptor 1
    // is saved and pointed at a temporary file while the chunk runs.
    std::fflush(stdout);
    std::FILE* captured = std::tmpfile();
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(::fileno(captured), STDOUT_FILENO);
    host.runLua(chunk);
    // A second flush pushes the chunk's buffered output into the file before descriptor 1 is
    // restored and the saved copy is closed.
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    std::string text;
    std::rewind(captured);
    for (int c = std::fgetc(captured); c != EOF; c = std::fgetc(captured))
        text += static_cast<char>(c);
    std::fclose(captured);
    return text;
}
} // namespace

// Both functions return no values and write nothing to standard output. io.write still writes, so
// the captured text is exactly "z".
TEST(LuaStack, PrintAndReleasePrintTakeAnythingAndPrintNothing) {
    HostHarness host;
    auto result = host.runLua("return select('#', print('x', 1, nil)), "
                              "select('#', release_print({}))");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.values, values({"0", "0"}));
    EXPECT_EQ(standardOutputOf(host, "print('x', 1, nil) release_print('y') io.write('z')"), "z");
}

// Two references to the same function get consecutive ids, and a number gets 0. After the handler
// is removed, calling it returns 0 and still pops the argument pushed for it.
TEST(LuaStack, HandlerIdsCountUpAndNonFunctionsGiveZero) {
    HostHarness host;
    lua_State* L = host.luaState();
    ASSERT_TRUE(host.runLua("function f() return 7 end").ok);
    lua_getglobal(L, "f");
    const int first = toluafix_ref_function(L, -1, 0);
    const int second = toluafix_ref_function(L, -1, 0);
    lua_pushnumber(L, 3);
    EXPECT_EQ(toluafix_ref_function(L, -1, 0), 0);
    lua_settop(L, 0);
    EXPECT_GE(first, 1);
    EXPECT_EQ(second, first + 1);

    EXPECT_EQ(stack()->executeFunctionByHandler(first, 0), 7);
    LuaEngine::getInstance()->removeScriptHandler(first);
    lua_pushnumber(L, 1);
    EXPECT_EQ(stack()->executeFunctionByHandler(first, 1), 0);
    EXPECT_EQ(lua_gettop(L), 0) << "the stack is emptied in every case";
}

// Results become ints: 12.9 gives 12, true gives 1, and false, text, no value and a raised error
// all give 0.
TEST(LuaStack, ResultsConvertNumbersAndBooleans) {
    HostHarness host;
    lua_State* L = host.luaState();
    struct Case {
        const char* body;
        int expected;
    };
    for (const Case& c : {Case{"return 12.9", 12}, Case{"return true", 1}, Case{"return false", 0},
                          Case{"return 'x'", 0}, Case{"return", 0}, Case{"error('boom')", 0}}) {
        // Each body is compiled into a function and stored as a handler.
        ASSERT_EQ(luaL_loadstring(L, c.body), 0);
        const int handler = toluafix_ref_function(L, -1, 0);
        lua_settop(L, 0);
        EXPECT_EQ(stack()->executeFunctionByHandler(handler, 0), c.expected) << c.body;
    }
}

// error at level 0 adds no position, so the script's handler receives exactly "bad thing".
// executeFunction takes the function and its one argument from the stack, returns 0 on error, and
// leaves the stack empty.
TEST(LuaStack, ErrorsGoToTheTracebackHandlerWhenTheScriptsDefineIt) {
    HostHarness host;
    ASSERT_TRUE(host.runLua("function __G__TRACKBACK__(message) caught = message end "
                            "function fails(a) error('bad ' .. a, 0) end")
                    .ok);
    lua_State* L = host.luaState();
    lua_getglobal(L, "fails");
    lua_pushstring(L, "thing");
    EXPECT_EQ(stack()->executeFunction(1), 0);
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_EQ(host.runLua("return caught").values, values({"bad thing"}));
}

// Without a handler each error is logged as a single line, and a number error value is shown as
// text.
TEST(LuaStack, ErrorsWithoutTracebackAreLogged) {
    struct Case {
        const char* chunk;
        const char* logged;
    };
    // An error value that is no text is named by its type; its __tostring is not run.
    const Case cases[] = {
        {"error('oops', 0)", "[LUA ERROR] oops"},
        {"error(42, 0)", "[LUA ERROR] 42"},
        {"error({})", "[LUA ERROR] (error object is a table value)"},
        {"error(nil)", "[LUA ERROR] (error object is a nil value)"},
        {"error(setmetatable({}, {__tostring = function() error('x') end}))",
         "[LUA ERROR] (error object is a table value)"},
    };
    HostHarness host;
    for (const Case& c : cases) {
        host.log().clear();
        // The log is cleared before each case, so each case must produce exactly one line.
        EXPECT_EQ(LuaEngine::getInstance()->executeString(c.chunk), 0) << c.chunk;
        EXPECT_EQ(host.log().lines(), std::vector<std::string>{c.logged}) << c.chunk;
    }
}

// Pushed as cc.Node, the scene still reaches Lua as cc.Scene.
TEST(LuaStack, ObjectsReachLuaUnderTheirMostDerivedType) {
    HostHarness host;
    lua_State* L = host.luaState();
    Scene* scene = Scene::create();
    object_to_luaval<Node>(L, "cc.Node", scene);
    lua_setglobal(L, "scene");
    // A scene's one child is its default camera.
    EXPECT_EQ(host.runLua("return tolua.type(scene), scene:getChildrenCount()").values,
              values({"cc.Scene", "1"}));
}

// The scene is first pushed as cc.Node and given a peer field. Later pushes through
// object_to_luaval must return that same userdata, now typed cc.Scene and still holding extra = 5.
// A fresh node pushed twice also shares one userdata and has no extra field.
TEST(LuaStack, AnObjectKeepsOneUserdataAndItsFieldsHoweverItIsPushed) {
    HostHarness host;
    lua_State* L = host.luaState();
    Scene* scene = Scene::create();
    tolua_pushusertype(L, scene, "cc.Node");
    lua_setglobal(L, "asNode");
    ASSERT_TRUE(host.runLua("asNode.extra = 5").ok);
    for (const char* name : {"asScene", "again"}) {
        object_to_luaval<Node>(L, "cc.Node", scene);
        lua_setglobal(L, name);
    }
    Node* node = Node::create();
    for (const char* name : {"fresh", "freshAgain"}) {
        object_to_luaval<Node>(L, "cc.Node", node);
        lua_setglobal(L, name);
    }
    EXPECT_EQ(host.runLua("return rawequal(asNode, asScene), rawequal(asScene, again), "
                          "tolua.type(again), again.extra, rawequal(fresh, freshAgain), "
                          "tolua.type(fresh), fresh.extra")
                  .values,
              values({"true", "true", "cc.Scene", "5", "true", "cc.Node", "nil"}));
}

// Casting to 'Scene' goes through the cast map to cc.Scene. A name with no entry gives nil.
TEST(LuaStack, CastGoesThroughTheCastMap) {
    HostHarness host;
    lua_State* L = host.luaState();
    Scene* scene = Scene::create();
    tolua_pushusertype(L, scene, "cc.Node");
    lua_setglobal(L, "node");
    EXPECT_EQ(host.runLua("return tolua.type(node), tolua.type(tolua.cast(node, 'Scene')), "
                          "tolua.cast(node, 'NoSuchType')")
                  .values,
              values({"cc.Node", "cc.Scene", "nil"}));
}

// The node is retained and pushed into the old state. That stack is kept alive across the reset,
// and the node is then pushed into the fresh state. Both handles must start pointing at the node
// and must both be null after it is destroyed.
TEST(LuaStack, DestroyedObjectsAreCutOffInEveryLiveState) {
    HostHarness host;
    host.launch();
    Node* node = Node::create();
    node->retain();
    lua_State* old = host.luaState();
    object_to_luaval<Node>(old, "cc.Node", node);
    lua_setglobal(old, "node");

    // Keep the retired state open past the frame in which the node goes.
    LuaStack* retired = stack();
    retired->retain();
    LuaEngine::getInstance()->resetLuaStack();
    lua_State* fresh = host.luaState();
    ASSERT_NE(old, fresh);
    object_to_luaval<Node>(fresh, "cc.Node", node);
    lua_setglobal(fresh, "node");

    // Reads the object pointer stored at the start of the global's userdata.
    auto pointerIn = [](lua_State* L) {
        lua_getglobal(L, "node");
        void* pointer = *static_cast<void**>(lua_touserdata(L, -1));
        lua_pop(L, 1);
        return pointer;
    };
    EXPECT_EQ(pointerIn(old), node);
    EXPECT_EQ(pointerIn(fresh), node);
    // This drops the test's retain. The autorelease pool still holds the node, so it is destroyed
    // only when the frame drains the pool.
    node->release();
    host.stepFrame();
    EXPECT_EQ(pointerIn(old), nullptr);
    EXPECT_EQ(pointerIn(fresh), nullptr);
    retired->release();
}

// Finalizers run newest first when a retired state closes: the node that the remover's finalizer
// destroys is cut off from the reader's, which runs after it in the same close.
TEST(LuaStack, AnObjectDestroyedWhileAStateClosesIsCutOffInIt) {
    // reader is created before remover, so remover's finalizer runs first when the state closes
    // and removes the node from the parent that alone holds it. reader's pcall then fails and
    // stores 2 in switch 30, where success would store 1.
    HostHarness host;
    host.launch();
    Node* parent = Node::create();
    parent->retain();
    Node* node = Node::create();
    parent->addChild(node);
    object_to_luaval<Node>(host.luaState(), "cc.Node", node);
    lua_setglobal(host.luaState(), "node");
    ASSERT_TRUE(host.runLua(R"(
        local reader = newproxy(true)
        getmetatable(reader).__gc = function()
            local ok, err = pcall(node.getPosition, node)
            LuaBridgeCtl:Inst():SetModulesSwitch(30, ok and 1 or 2)
        end
        local remover = newproxy(true)
        getmetatable(remover).__gc = function() node:removeFromParent() end
        finalizers = {reader, remover})")
                    .ok);
    // Drains the autorelease pool so that the parent is the node's only holder.
    host.stepFrame();
    // Clears the switch so that a value left over from earlier cannot satisfy the check.
    LuaBridgeCtl::Inst()->SetModulesSwitch(30, 0);
    // The old stack is not retained here, so the reset retires the state. After the next frame its
    // close has run both finalizers.
    LuaEngine::getInstance()->resetLuaStack();
    host.stepFrame();
    EXPECT_EQ(parent->getChildrenCount(), 0);
    EXPECT_EQ(LuaBridgeCtl::Inst()->GetModulesSwitch(30), 2);
    parent->release();
}

// Cache slots, and the metatables that type slots keep in them, belong to one state: an object
// pushed through a type slot in a retired state and then in a fresh one gets each state's own
// class, and what one state keeps in a slot the other does not see.
TEST(LuaStack, TypeAndCacheSlotsArePerState) {
    // Static so that the type slot and the cache slot index are made only once.
    static const toluafix_typeslot kNodeType{"cc.Node"};
    static const int kSlot = toluafix_newcacheslots(1);
    HostHarness host;
    host.launch();
    Node* node = Node::create();
    LuaStack* retired = stack();
    retired->retain();
    lua_State* old = retired->getLuaState();
    toluafix_pushusertype(old, node, kNodeType);
    lua_setglobal(old, "node");
    // Stores "kept" in the old state's cache at kSlot. The fresh state reads nil at the same
    // index.
    toluafix_pushcache(old);
    lua_pushliteral(old, "kept");
    lua_rawseti(old, -2, kSlot);
    lua_pop(old, 1);

    LuaEngine::getInstance()->resetLuaStack();
    lua_State* fresh = host.luaState();
    ASSERT_NE(old, fresh);
    toluafix_pushusertype(fresh, node, kNodeType);
    lua_setglobal(fresh, "node");
    toluafix_pushcache(fresh);
    lua_rawgeti(fresh, -1, kSlot);
    EXPECT_TRUE(lua_isnil(fresh, -1));
    lua_pop(fresh, 2);

    // Each state must resolve the type slot to its own cc.Node class, and the node must work in
    // both.
    const char* check = "return tolua.type(node), getmetatable(node) == cc.Node, "
                        "node:getChildrenCount()";
    EXPECT_EQ(testsupport::runLuaIn(old, check).values, values({"cc.Node", "true", "0"}));
    EXPECT_EQ(host.runLua(check).values, values({"cc.Node", "true", "0"}));
    retired->release();
}

// The handler is found through the manager, keyed by node and type NODE, and first returns 5. Once
// the frame destroys the node, the same id returns 0, so the function is no longer reachable
// through it.
TEST(LuaStack, DestroyedObjectsReleaseTheirHandlers) {
    HostHarness host;
    host.launch();
    lua_State* L = host.luaState();
    Node* node = Node::create();
    node->retain();
    object_to_luaval<Node>(L, "cc.Node", node);
    lua_setglobal(L, "node");
    ASSERT_TRUE(host.runLua("ScriptHandlerMgr:getInstance():registerScriptHandler(node, "
                            "function() return 5 end, 0)")
                    .ok);
    const int handler = ScriptHandlerMgr::getInstance()->getObjectHandler(
        node, ScriptHandlerMgr::HandlerType::NODE);
    ASSERT_GT(handler, 0);
    EXPECT_EQ(stack()->executeFunctionByHandler(handler, 0), 5);
    node->release();
    host.stepFrame();
    EXPECT_EQ(stack()->executeFunctionByHandler(handler, 0), 0);
}

// Two handlers are registered for the node, with types 0 and 2. The lookup from Lua gives the
// second. A node with no entries and nil both give nil.
TEST(LuaStack, GetObjectHandlerGivesTheFunctionOfTheLastEntrysType) {
    HostHarness host;
    lua_State* L = host.luaState();
    Node* node = Node::create();
    Node* bare = Node::create();
    object_to_luaval<Node>(L, "cc.Node", node);
    lua_setglobal(L, "node");
    object_to_luaval<Node>(L, "cc.Node", bare);
    lua_setglobal(L, "bare");
    auto result = host.runLua(R"(
        local mgr = ScriptHandlerMgr:getInstance()
        local first = function() end
        local second = function() end
        mgr:registerScriptHandler(node, first, 0)
        mgr:registerScriptHandler(node, second, 2)
        return mgr:getObjectHandler(node) == second, mgr:getObjectHandler(bare),
               mgr:getObjectHandler(nil))");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.values, values({"true", "nil", "nil"}));
}

// A number where a cc.Ref is expected is refused with tolua++'s argument error. A dot call with
// nil as the manager gets the missing-manager error.
TEST(LuaStack, GetObjectHandlerRejectsWrongArguments) {
    HostHarness host;
    auto wrongType = host.runLua("return ScriptHandlerMgr:getInstance():getObjectHandler(5)");
    EXPECT_FALSE(wrongType.ok);
    EXPECT_NE(wrongType.error.find("error in function 'getObjectHandler'."), std::string::npos)
        << wrongType.error;
    EXPECT_NE(wrongType.error.find("argument #2 is 'number'; 'cc.Ref' expected."),
              std::string::npos)
        << wrongType.error;
    auto noManager = host.runLua("return ScriptHandlerMgr.getObjectHandler(nil, nil)");
    EXPECT_THAT(noManager.error, EndsWith("invalid 'scriptHanlderMgr' in function "
                                          "'tolua_Cocos2d_ScriptHandlerMgr_getObjectHandler00'\n"));
}

// A missing global and a global that is not a function both give 0. 41.5 truncates to 41 and true
// gives 1. The stack must be empty afterwards, and the functions must have seen the node as
// cc.Node and the text "hi".
TEST(LuaStack, GlobalFunctionCallsWithObjectAndText) {
    HostHarness host;
    LuaEngine* engine = LuaEngine::getInstance();
    Node* node = Node::create();
    EXPECT_EQ(engine->executeGlobalFunctionWithObject("missing", node, "cc.Node"), 0);
    ASSERT_TRUE(host.runLua(R"(
        function withObject(object) seen = tolua.type(object); return 41.5 end
        function withText(object, text) seenText = text; return true end
        notAFunction = 3)")
                    .ok);
    EXPECT_EQ(engine->executeGlobalFunctionWithObject("withObject", node, "cc.Node"), 41);
    EXPECT_EQ(engine->executeGlobalFunctionWithObjectAndString("withText", node, "cc.Node", "hi"),
              1);
    EXPECT_EQ(engine->executeGlobalFunctionWithObject("notAFunction", node, "cc.Node"), 0);
    EXPECT_EQ(lua_gettop(host.luaState()), 0);
    EXPECT_EQ(host.runLua("return seen, seenText").values, values({"cc.Node", "hi"}));
}

// Generated engine bindings use the same message forms for counts and conversions as the
// hand-written bindings.
TEST(LuaStack, EngineBindingsGiveTheWrongCountAndConversionErrors) {
    HostHarness host;
    struct Case {
        const char* chunk;
        const char* error;
    };
    const Case cases[] = {
        {"cc.Node:create():setTag()",
         "cc.Node:setTag has wrong number of arguments: 0, was expecting 1 \n"},
        {"cc.Node:create():setTag('x')",
         "invalid arguments in function 'lua_cocos2dx_Node_setTag'"},
        {"cc.Director:getInstance():runWithScene(5)",
         "invalid arguments in function 'lua_cocos2dx_Director_runWithScene'"},
        {"cc.Director:getInstance():replaceScene()",
         "cc.Director:replaceScene has wrong number of arguments: 0, was expecting 1 \n"},
        {"cc.Director.getInstance()",
         "cc.Director:getInstance has wrong number of arguments: -1, was expecting 0\n "},
    };
    for (const Case& c : cases)
        EXPECT_THAT(host.runLua(c.chunk).error, EndsWith(c.error)) << c.chunk;
}
