/*
 * Tests the Lua bindings for cocos2d actions through a HostHarness, which holds the Lua state and
 * advances frames. The fixture starts a scene, adds one node to it and publishes that node to Lua
 * as the global "node". Tests build actions in Lua, fetch them back as C++ pointers with
 * globalAction, run them on the node and step frames to watch its position and the callbacks. The
 * rest cover the scheduler's time scale, when a callback's Lua function is released, the types
 * returned by clone and reverse, and argument errors.
 */
#include "HostHarness.h"
#include "LuaBasicConversions.h"
#include "cocos2d.h"

#include <gtest/gtest.h>

using namespace cocos2d;
using testsupport::HostHarness;

namespace {

class ActionsLua : public ::testing::Test {
protected:
    void SetUp() override {
        Scene* scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
        _host.stepFrame();
        _node = Node::create();
        scene->addChild(_node);
        // The node is pushed as cc.Node userdata, and lua_setglobal pops it into "node", leaving
        // the stack as it was.
        object_to_luaval<Node>(L(), "cc.Node", _node);
        lua_setglobal(L(), "node");
    }

    lua_State* L() const { return _host.luaState(); }

    // The action that a chunk left in the global "action".
    Action* globalAction() const {
        lua_getglobal(L(), "action");
        auto* action = static_cast<Action*>(tolua_tousertype(L(), -1, nullptr));
        // The pop returns the Lua stack to its height before the lookup.
        lua_pop(L(), 1);
        return action;
    }

    HostHarness _host;
    Node* _node = nullptr;
};

} // namespace

TEST_F(ActionsLua, ASequenceBuiltInLuaMovesWaitsAndCallsBackWithTheNode) {
    // The same sequence is built once from separate arguments and once from a single table, and
    // both forms must behave alike.
    for (const char* build : {
             "return cc.Sequence:create(cc.MoveTo:create(0.25, {x = 6, y = 3}), "
             "cc.DelayTime:create(0.25), cc.CallFunc:create(function(n) calls[#calls + 1] = n "
             "end))",
             "return cc.Sequence:create({cc.MoveTo:create(0.25, {x = 6, y = 3}), "
             "cc.DelayTime:create(0.25), cc.CallFunc:create(function(n) calls[#calls + 1] = n "
             "end)})",
         }) {
        SCOPED_TRACE(build);
        _node->setPosition(Vec2::ZERO);
        // The chunk is wrapped in a function so that its return value becomes the global "action".
        ASSERT_TRUE(_host
                        .runLua(std::string("calls = {} action = (function() ") + build +
                                " end)() return tolua.type(action), action:getDuration()")
                        .ok);
        // A duration of 0.5 is the 0.25 move plus the 0.25 delay.
        EXPECT_EQ(_host.runLuaValues("return tolua.type(action), action:getDuration()"),
                  (std::vector<std::string>{"cc.Sequence", "0.5"}));
        _node->runAction(globalAction());
        // The time-scale test's message implies frames of 1/60 s. On that basis, 16 frames (about
        // 0.267 s) finish the 0.25 s move but not the delay, and 32 frames (about 0.533 s) pass
        // 0.5 s, so the callback has fired.
        _host.stepFrame(16);
        EXPECT_NEAR(_node->getPosition().x, 6.0f, 1e-3f);
        EXPECT_NEAR(_node->getPosition().y, 3.0f, 1e-3f);
        EXPECT_EQ(_host.runLuaValues("return #calls")[0], "0");
        _host.stepFrame(16);
        EXPECT_EQ(_host.runLuaValues("return #calls, calls[1] == node")[1], "true");
        // Five more frames check that the callback fired only once.
        _host.stepFrame(5);
        EXPECT_EQ(_host.runLuaValues("return #calls")[0], "1");
    }
}

TEST_F(ActionsLua, TheSchedulersTimeScaleRunsActionsFaster) {
    EXPECT_EQ(_host.runLuaValues(R"(
        local scheduler = cc.Director:getInstance():getScheduler()
        node:runAction(cc.MoveTo:create(1, {x = 8, y = 0}))
        return scheduler:setTimeScale(4):getTimeScale()
    )"),
              (std::vector<std::string>{"4"}));
    // At 4× speed, 14 frames give about 0.93 s of game time, short of the one-second move, and two
    // more frames pass it.
    _host.stepFrame(14);
    EXPECT_LT(_node->getPosition().x, 8.0f);
    _host.stepFrame(2);
    EXPECT_NEAR(_node->getPosition().x, 8.0f, 1e-3f) << "a second of game time in 15 frames";
}

// A weak-keyed table tracks the Lua function held by a CallFunc and by its clone. After both run
// and the Lua globals are cleared, collection must empty the table, so neither action still refers
// to the function.
TEST_F(ActionsLua, TheCallbackIsLetGoWithTheLastCopyOfItsAction) {
    ASSERT_TRUE(_host
                    .runLua(R"(
        weak = setmetatable({}, {__mode = 'k'})
        local f = function() end
        weak[f] = true
        action = cc.CallFunc:create(f)
        copy = action:clone()
    )")
                    .ok);
    Action* copy = nullptr;
    // This is the same lookup as globalAction, made for the global "copy".
    lua_getglobal(L(), "copy");
    copy = static_cast<Action*>(tolua_tousertype(L(), -1, nullptr));
    lua_pop(L(), 1);
    _node->runAction(globalAction());
    _node->runAction(copy);
    _host.stepFrame(3);
    EXPECT_EQ(
        _host.runLuaValues("action = nil copy = nil collectgarbage() return next(weak) == nil"),
        (std::vector<std::string>{"true"}));
}

// Sequence's reverse comes back as nil, while DelayTime's reverse keeps its type. The tag 7 and
// the false isDone are read from the original delay.
TEST_F(ActionsLua, CopiesAndReversesComeBackWithTheirOwnTypes) {
    EXPECT_EQ(_host.runLuaValues(R"(
        local seq = cc.Sequence:create(cc.DelayTime:create(1), cc.MoveTo:create(2, {x = 1, y = 1}))
        local delay = cc.DelayTime:create(3)
        delay:setTag(7)
        return tolua.type(seq:clone()), seq:reverse(), tolua.type(delay:reverse()),
               delay:getTag(), delay:isDone()
    )"),
              (std::vector<std::string>{"cc.Sequence", "nil", "cc.DelayTime", "7", "false"}));
}

TEST_F(ActionsLua, WrongCountsAndBadArgumentsRaiseTheirErrors) {
    const struct {
        const char* chunk;
        const char* error;
    } cases[] = {
        {"cc.MoveTo:create(1)",
         "cc.MoveTo:create has wrong number of arguments: 1, was expecting 2\n "},
        {"cc.MoveTo:create(1, 'x')", "invalid arguments in function 'lua_cocos2dx_MoveTo_create'"},
        {"cc.DelayTime:create()",
         "cc.DelayTime:create has wrong number of arguments: 0, was expecting 1\n "},
        {"cc.CallFunc:create(3)", "invalid arguments in function 'lua_cocos2dx_CallFunc_create'"},
        {"cc.Sequence:create()",
         "cc.Sequence:create has wrong number of arguments: 0, was expecting 1\n "},
        {"cc.Sequence:create(cc.DelayTime:create(1), nil)",
         "invalid arguments in function 'lua_cocos2dx_Sequence_create'"},
        {"cc.Sequence:create({cc.DelayTime:create(1), node})",
         "invalid arguments in function 'lua_cocos2dx_Sequence_create'"},
        {"cc.DelayTime:create(1):setTag()",
         "cc.Action:setTag has wrong number of arguments: 0, was expecting 1 \n"},
    };
    for (const auto& c : cases) {
        // find is used, so the listed text only has to appear somewhere in the error.
        auto result = _host.runLua(c.chunk);
        EXPECT_FALSE(result.ok) << c.chunk;
        EXPECT_NE(result.error.find(c.error), std::string::npos) << c.chunk << ": " << result.error;
    }
    // A negative delay makes create return nil instead of raising an error.
    EXPECT_EQ(_host.runLuaValues("return cc.DelayTime:create(-1)"),
              (std::vector<std::string>{"nil"}));
}
