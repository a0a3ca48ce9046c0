/*
 * Checks the Lua bindings of spine.SkeletonAnimation with a sample skeleton. These include the
 * order in which start, end and complete listeners fire, errors on freed nodes, argument
 * conversion and errors, and reopening the module in a new Lua state. The fixture launches the
 * client with the skeleton files and an empty main script, runs an empty scene and steps the
 * director by hand at 1/64 s per frame, so 64 frames make one second. makeNode creates the global
 * node in the running scene with listeners that append to the Lua table calls. Each test runs Lua
 * chunks, advances frames and then compares the joined calls or the raised errors.
 */
#include "HostHarness.h"
#include "LuaBasicConversions.h"
#include "SkeletonWriter.h"
#include "cocos2d.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::HostHarness;

// A launched client with the sample skeleton under "spine/" and a running scene; frames of
// 1/64 s so that animation times land exactly.
class SpineLuaTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty main script keeps launch from running any scene or code of its own.
        host.writeLauncherFile("scripts/main.lua", "");
        for (const auto& [name, content] : testsupport::sampleFiles())
            host.writeLauncherFile("spine/" + name, content);
        host.launch();
        cocos2d::Director::getInstance()->runWithScene(cocos2d::Scene::create());
        // One frame makes the new scene the running scene for the chunks that follow.
        advance(1);
    }

    void advance(int frames) {
        for (int i = 0; i < frames; ++i)
            cocos2d::Director::getInstance()->mainLoop(1.0f / 64);
    }

    // Makes the global `node` in the running scene, with listeners that write to `calls`.
    void makeNode() {
        // start and end receive the track. complete also receives the loop count, which "looping"
        // shows rising 1, 2, 3.
        run(R"(
            calls = {}
            node = spine.SkeletonAnimation:createWithFile("spine/sample.json", "spine/sample.atlas")
            cc.Director:getInstance():getRunningScene():addChild(node)
            node:setStartListener(function(track) calls[#calls + 1] = "start " .. track end)
            node:setEndListener(function(track) calls[#calls + 1] = "end " .. track end)
            node:setCompleteListener(function(track, loops)
                calls[#calls + 1] = "complete " .. track .. " " .. loops
            end))");
    }

    std::vector<std::string> run(const std::string& chunk) { return host.runLuaValues(chunk); }
    std::string calls() { return run("return table.concat(calls, ', ')").at(0); }

    HostHarness host;
};

// Each case is a list of chunks, each followed by a number of frames, and the listener log
// expected at the end.
TEST_F(SpineLuaTest, ListenerSequences) {
    struct Step {
        const char* lua;
        int frames;
    };
    const struct {
        const char* scenario;
        std::vector<Step> steps;
        const char* expected;
    } cases[] = {
        {"set", {{R"(node:setAnimation(0, "turn", false))", 70}}, "start 0, complete 0 1, end 0"},
        {"add with delays",
         {{R"(node:setAnimation(0, "turn", false)
              node:addAnimation(0, "move", false)
              node:addAnimation(0, "turn", false, 0.5))",
           200}},
         "start 0, complete 0 1, end 0, start 0, end 0, start 0, complete 0 1, end 0"},
        {"looping",
         {{R"(node:setAnimation(0, "walk", true))", 64 * 3 + 1}},
         "start 0, complete 0 1, complete 0 2, complete 0 3"},
        {"replacing",
         {{R"(node:setAnimation(0, "walk", true))", 10},
          {R"(node:setAnimation(0, "turn", false))", 70}},
         "start 0, end 0, start 0, complete 0 1, end 0"},
        {"two tracks",
         {{R"(node:setAnimation(0, "turn", false)
              node:setAnimation(1, "move", false))",
           70}},
         "start 0, start 1, complete 0 1, end 0, complete 1 1, end 1"},
        {"a listener that sets an animation",
         {{R"(node:setCompleteListener(function(track, loops)
                  calls[#calls + 1] = "complete " .. track .. " " .. loops
                  if not replaced then
                      replaced = true
                      node:setAnimation(0, "move", false)
                  end
              end)
              node:setAnimation(0, "turn", false))",
           140}},
         "start 0, complete 0 1, end 0, start 0, complete 0 1, end 0"},
        {"a listener that removes the node",
         {{R"(node:setCompleteListener(function(track, loops)
                  calls[#calls + 1] = "complete " .. track .. " " .. loops
                  node:removeFromParent()
                  node = nil
              end)
              node:setAnimation(0, "walk", true))",
           140}},
         "start 0, complete 0 1"},
        {"an unknown animation", {{R"(node:setAnimation(0, "nope", true))", 70}}, ""},
        {"time scale",
         {{R"(node:setTimeScale(2)
              node:setAnimation(0, "turn", false))",
           33}},
         "start 0, complete 0 1, end 0"},
    };
    // A fresh node per case. Listeners are replaced along with it.
    for (const auto& c : cases) {
        makeNode();
        for (const Step& step : c.steps) {
            run(step.lua);
            advance(step.frames);
        }
        EXPECT_EQ(calls(), c.expected) << c.scenario;
        // Clears the flag and removes any node still in the scene. The following frame lets the
        // removal take effect.
        run("replaced = nil if node then node:removeFromParent() end");
        advance(1);
    }
}

TEST_F(SpineLuaTest, ListenersWaitForTheUpdate) {
    makeNode();
    // Two sets within one chunk run no listener yet.
    EXPECT_EQ(run(R"(
        node:setAnimation(0, "turn", false)
        node:setAnimation(0, "walk", true)
        return #calls)"),
              std::vector<std::string>{"0"});
    advance(1);
    // The queued events come in order on the next update: the first entry's start and end, then
    // the second's start.
    EXPECT_EQ(calls(), "start 0, end 0, start 0");
}

TEST_F(SpineLuaTest, AFreedNodeRaisesInvalidSelf) {
    makeNode();
    // Once its listener removes it, the node is freed, because the scene held its only reference.
    run(R"(node:setCompleteListener(function() node:removeFromParent() end)
           node:setAnimation(0, "turn", false))");
    advance(70);
    const testsupport::LuaResult result = host.runLua(R"(node:setAnimation(0, "walk", true))");
    EXPECT_FALSE(result.ok);
    // The binding detects the freed object and raises an error instead of calling into it.
    EXPECT_NE(result.error.find("invalid 'self' in function 'setAnimation'"), std::string::npos)
        << result.error;

    // A node never added to the scene goes with the autorelease pool at the end of the frame.
    run(R"(loose = spine.SkeletonAnimation:createWithFile("spine/sample.json",
                                                          "spine/sample.atlas"))");
    advance(1);
    EXPECT_NE(host.runLua("return loose:getTimeScale()")
                  .error.find("invalid 'self' in function 'getTimeScale'"),
              std::string::npos);
}

TEST_F(SpineLuaTest, ResultsAndArgumentErrors) {
    makeNode();
    const struct {
        const char* lua;
        std::vector<std::string> values;
        const char* error;
    } cases[] = {
        {R"(local n, a, b = spine.SkeletonAnimation:createWithFile("spine/sample.json",
                                                                  "spine/sample.atlas")
            return tolua.type(n), a, b)",
         {"spine::SkeletonAnimation", "spine/sample.json", "spine/sample.atlas"},
         nullptr},
        {R"(return spine.SkeletonAnimation:createWithFile("spine/none.json", "spine/sample.atlas"))",
         {"nil", "spine/none.json", "spine/sample.atlas"},
         nullptr},
        {R"(return spine.SkeletonAnimation:createWithFile(nil, nil, "2"))",
         {"nil", "", ""},
         nullptr},
        {R"(return node:setAnimation(0.9, "walk", true))", {"walk"}, nullptr},
        {R"(return node:setAnimation(1e10, "walk", true))", {"walk"}, nullptr},
        {R"(return node:setAnimation(-1, "walk", true))", {"walk"}, nullptr},
        {R"(return node:setAnimation(0/0, "walk", true))", {"walk"}, nullptr},
        {R"(return node:addAnimation(0, "walk", true))", {"walk"}, nullptr},
        {R"(return node:addAnimation(0, nil, true, 1))", {""}, nullptr},
        {R"(return node:setSkin("light"))", {"true"}, nullptr},
        {R"(return node:setSkin("nope"))", {"false"}, nullptr},
        {R"(return node:setSkin(5))", {"false"}, nullptr},
        {R"(return node:setSkin(nil))", {"true"}, nullptr},
        {R"(return node:setAttachment("hand", "fist"))", {"true", "hand"}, nullptr},
        {R"(return node:setAttachment("hand", nil))", {"true", "hand"}, nullptr},
        {R"(return node:setAttachment(nil, "fist"))", {"false", ""}, nullptr},
        {R"(return node:setAttachment("hand", "nope"))", {"false", "hand"}, nullptr},
        {R"(node:setTimeScale(0.5) return node:getTimeScale())", {"0.5"}, nullptr},
        {R"(node:setDebugSlotsEnabled(true) node:setDebugBonesEnabled(nil)
            return node:getDebugSlotsEnabled(), node:getDebugBonesEnabled())",
         {"true", "false"},
         nullptr},
        {R"(local counts = {}
            for _, call in ipairs({
                function() return select("#", node:setTimeScale(1)) end,
                function() return select("#", node:setDebugSlotsEnabled(false)) end,
                function() return select("#", node:setDebugBonesEnabled(false)) end,
                function() return select("#", node:updateWorldTransform()) end,
                function() return select("#", node:setToSetupPose()) end,
                function() return select("#", node:setBonesToSetupPose()) end,
                function() return select("#", node:setSlotsToSetupPose()) end,
                function() return select("#", node:setEndListener(print)) end}) do
                counts[#counts + 1] = call()
            end
            return table.concat(counts, ","))",
         {"0,0,0,0,0,0,0,0"},
         nullptr},
        {R"(node:setTimeScale("x"))",
         {},
         "error in function 'setTimeScale'.\n     argument #2 is 'string'; 'number' expected.\n"},
        {R"(node:setStartListener({}))",
         {},
         "error in function 'setStartListener'.\n     argument #2 is 'table'; '[not function]' "
         "expected.\n"},
        {R"(node:setSkin({}))",
         {},
         "error in function 'setSkin'.\n     argument #2 is 'table'; 'string' expected.\n"},
        {R"(node:setAttachment("hand", {}))",
         {},
         "error in function 'setAttachment'.\n     argument #3 is 'table'; 'string' expected.\n"},
        {R"(node:getTimeScale(1))",
         {},
         "error in function 'getTimeScale'.\n     argument #2 is 'number'; '[no object]' "
         "expected.\n"},
        {R"(node.setAnimation(0, "walk", true))",
         {},
         "error in function 'setAnimation'.\n     argument #1 is 'number'; "
         "'spine::SkeletonAnimation' expected.\n"},
        {R"(node:addAnimation(0, "walk", true, "soon"))",
         {},
         "error in function 'addAnimation'.\n     argument #5 is 'string'; 'number' expected.\n"},
        {R"(spine.SkeletonRenderer.setTimeScale(nil, 1))",
         {},
         "invalid 'self' in function 'setTimeScale'"},
        {R"(spine.SkeletonAnimation.setEndListener(nil, print))",
         {},
         "invalid 'self' in function 'setEndListener'"},
    };
    // Cases with no error text must succeed with exactly the listed values. The others must fail
    // with that text inside the error.
    for (const auto& c : cases) {
        const testsupport::LuaResult result = host.runLua(c.lua);
        if (c.error == nullptr) {
            EXPECT_TRUE(result.ok) << c.lua << ": " << result.error;
            EXPECT_EQ(result.values, c.values) << c.lua;
        } else {
            EXPECT_FALSE(result.ok) << c.lua;
            EXPECT_NE(result.error.find(c.error), std::string::npos)
                << c.lua << " raised: " << result.error;
        }
    }
    // The refused indices are printed in %g form.
    EXPECT_TRUE(host.log().contains("Spine: Invalid track index: 1e+10"));
    EXPECT_TRUE(host.log().contains("Spine: Invalid track index: -1"));
    // Counting every refusal line also shows that NaN was refused.
    int refused = 0;
    for (const std::string& line : host.log().lines())
        refused += line.find("Spine: Invalid track index: ") != std::string::npos;
    EXPECT_EQ(refused, 3) << "1e10, -1 and NaN";
    // Only track 0 started (0.9 became 0), plus the queued entry on it.
    advance(1);
    EXPECT_EQ(calls(), "start 0");
}

TEST_F(SpineLuaTest, ModuleShapeAndRestart) {
    const char* shape = R"(
        local probe = spine.SkeletonAnimation:createWithFile("spine/sample.json",
                                                             "spine/sample.atlas")
        return type(spine.SkeletonRenderer.setSkin), type(spine.SkeletonAnimation.createWithFile),
               type(spine.SkeletonRenderer.setAnimation), probe:getTimeScale(),
               tostring(probe:setSkin("dark")))";
    const std::vector<std::string> expected = {"function", "function", "nil", "1", "true"};
    EXPECT_EQ(run(shape), expected);
    // The module writes nothing to the binding type maps.
    for (const auto& [native, lua] : g_luaType)
        EXPECT_EQ(lua.find("spine"), std::string::npos) << native;
    for (const auto& [name, lua] : g_typeCast)
        EXPECT_EQ(lua.find("spine"), std::string::npos) << name;
    makeNode();
    // A walk is left playing on the old node when the state is replaced.
    run(R"(node:setAnimation(0, "walk", true) LuaBridgeCtl:Inst():CreateNewState())");
    EXPECT_EQ(run(shape), expected) << "the module is opened again in the fresh state";
    // Listeners of the old state call nothing now.
    advance(70);
    EXPECT_EQ(run("return calls").at(0), "nil");
}

} // namespace
