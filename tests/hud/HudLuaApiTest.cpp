/*
 * Checks the Lua binding of LabelBatchNode, a node that draws label strings with one font atlas,
 * and LabelBatchString, the strings it lists. Strings made by createLabelString belong to their
 * node, while those made with LabelBatchString:new belong to the Lua collector and can be added
 * to, moved between and removed from nodes. The fixture puts one script-made node into the running
 * scene; the tests check argument conversion and errors, default values, and that ownership holds
 * through garbage collection, frames and a restart of the Lua state.
 */
#include "HudTestSupport.h"
#include "LabelBatchNode.h"
#include "LabelBatchString.h"

using namespace cocos2d;

namespace {

class HudLuaApiTest : public HudTest {
protected:
    HudLuaApiTest() {
        // release drops the script's own reference to the created node, so the scene child is what
        // keeps it alive while the global node still refers to it.
        harness.runLuaValues(R"(
            scene = cc.Director:getInstance():getRunningScene()
            node = LabelBatchNode:create("fonts/mono.ttf", 14)
            scene:addChild(node)
            node:release()
        )");
    }

    // Returns the first LabelBatchNode among the scene's children, which is the fixture's node
    // unless another was added before it, or null when none is left.
    LabelBatchNode* luaNode() {
        for (Node* child : scene()->getChildren()) {
            if (auto* found = dynamic_cast<LabelBatchNode*>(child))
                return found;
        }
        return nullptr;
    }
};

struct Row {
    const char* chunk;
    std::vector<std::string> values;
    const char* error = nullptr; // a part of the error text, when the chunk must fail
};

} // namespace

TEST_F(HudLuaApiTest, MethodsConvertCheckAndReturnAsBound) {
    // Rows rely on these conversions: a font that fails to load, or an outline width of 2^31-1,
    // makes create return nil; an outline of 0 means none; setLocalZ truncates 9.9 to 9; a number
    // given to setString becomes its text; bytes 255 and 254 are kept as given; and nil clears the
    // string to zero width.
    const Row rows[] = {
        // Classes and results.
        {"return tolua.type(node), tolua.type(node:getFontAltas())",
         {"LabelBatchNode", "cc.FontAtlas"}},
        {"return LabelBatchNode:create('fonts/none.ttf', 14)", {"nil"}},
        {"return LabelBatchNode:create('fonts/mono.ttf', 16, 2^31 - 1)", {"nil"}},
        {"local n = LabelBatchNode:create('fonts/mono.ttf', 14, 0)\n"
         "local o = LabelBatchNode:create('fonts/mono.ttf', 14, 2)\n"
         "local r = {node:hasOutline(), n:hasOutline(), o:hasOutline()}\n"
         "n:release() o:release() return unpack(r)",
         {"false", "false", "true"}},
        {"local s = node:createLabelString() return tolua.type(s), s:isVisible(), s:getLocalZ()",
         {"LabelBatchString", "true", "0"}},
        {"local s = LabelBatchString:new(1, 0) return tolua.type(s), s:getString()",
         {"LabelBatchString", ""}},
        // Setters give self back; getters give tables.
        {"local s = node:createLabelString()\n"
         "return s:setColor({r = 1, g = 2}) == s, s:setLocalZ(4) == s, s:setVisible(false) == s,"
         " s:setPosition(3, 4) == s, s:setAlignment(1, 1) == s, s:cleanup() == s",
         {"true", "true", "true", "true", "true", "true"}},
        {"local s = node:createLabelString() s:setColor({r = 1, g = 2, b = 3})\n"
         "s:setPosition(7.5, -2) s:setLocalZ(9.9) local c, p = s:getColor(), s:getPosition()\n"
         "return c.r, c.g, c.b, p.x, p.y, s:getLocalZ()",
         {"1", "2", "3", "7.5", "-2", "9"}},
        {"local s = node:createLabelString() s:setString(12345)\n"
         "local size = s:getContentSize() return s:getString(), size.width > 32, size.height > 0",
         {"12345", "true", "true"}},
        {"local s = node:createLabelString() s:setString('\\255\\254')\n"
         "return s:getString() == '\\255\\254'",
         {"true"}},
        {"local s = node:createLabelString() s:setString('x') s:setString(nil)\n"
         "return s:getString(), s:getContentSize().width",
         {"", "0"}},
        {"return node:removeLabelString(nil), node:destroyLabelString(nil), "
         "node:addLabelString(nil) "
         "== node",
         {"false", "false", "true"}},
        // Unlisted, the string belongs to no one: it goes back to the node, which frees it.
        {"local s = node:createLabelString()\n"
         "local first, second = node:removeLabelString(s), node:removeLabelString(s)\n"
         "node:addLabelString(s) return first, second",
         {"true", "false"}},
        // Wrong counts and conversions.
        {"LabelBatchNode:create('fonts/mono.ttf')",
         {},
         "LabelBatchNode:create has wrong number of arguments: 1, was expecting 2\n "},
        {"LabelBatchNode:create('fonts/mono.ttf', 14, 1, 1)",
         {},
         "LabelBatchNode:create has wrong number of arguments: 4, was expecting 2\n "},
        {"LabelBatchNode:create('fonts/mono.ttf', {})",
         {},
         "invalid arguments in function 'lua_mmorpg_hud_module_LabelBatchNode_create'"},
        {"node:createLabelString(1, 2, 3)",
         {},
         "LabelBatchNode:createLabelString has wrong number of arguments: 3, was expecting 0 \n"},
        {"node:removeLabelString(5)",
         {},
         "invalid arguments in function 'lua_mmorpg_hud_module_LabelBatchNode_removeLabelString'"},
        {"node:addLabelString(node)",
         {},
         "invalid arguments in function 'lua_mmorpg_hud_module_LabelBatchNode_addLabelString'"},
        {"LabelBatchString:new(1)",
         {},
         "LabelBatchString:LabelBatchString has wrong number of arguments: 1, was expecting 2 \n"},
        {"LabelBatchString:new('x', 1)",
         {},
         "invalid arguments in function 'lua_mmorpg_hud_module_LabelBatchString_constructor'"},
        {"node:createLabelString():setPosition(1)",
         {},
         "LabelBatchString:setPosition has wrong number of arguments: 1, was expecting 2 \n"},
        {"node:createLabelString():setColor(3)",
         {},
         "invalid arguments in function 'lua_mmorpg_hud_module_LabelBatchString_setColor'"},
        // A self that is not a live object of the class.
        {"LabelBatchString.getString(node)",
         {},
         "invalid 'self' in function 'lua_mmorpg_hud_module_LabelBatchString_getString'"},
        {"LabelBatchNode.hasOutline(3)",
         {},
         "invalid 'self' in function 'lua_mmorpg_hud_module_LabelBatchNode_hasOutline'"},
        {"local s = node:createLabelString() node:destroyLabelString(s) s:setString('x')",
         {},
         "invalid 'self' in function 'lua_mmorpg_hud_module_LabelBatchString_setString'"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.chunk);
        const testsupport::LuaResult result = harness.runLua(row.chunk);
        if (row.error != nullptr) {
            EXPECT_FALSE(result.ok);
            // Matching with find lets a row give only the binding's message, without the test:1:
            // prefix.
            EXPECT_NE(result.error.find(row.error), std::string::npos) << result.error;
        } else {
            EXPECT_TRUE(result.ok) << result.error;
            EXPECT_EQ(result.values, row.values);
        }
    }
}

TEST_F(HudLuaApiTest, CreateLabelStringDefaultsAndOpacityBytes) {
    // createLabelString takes a horizontal and a vertical alignment defaulting to 0 and 2, as the
    // alignments table reads back; the fourth and fifth strings test opacity.
    harness.runLuaValues(R"(
        node:createLabelString()
        node:createLabelString(1)
        node:createLabelString(1, 0)
        node:createLabelString():setOpacity(300)
        node:createLabelString():setOpacity(256)
    )");
    // The node lists its strings in creation order, so index i is the i-th call above.
    const std::vector<LabelBatchString*>& strings = luaNode()->getLabelStrings();
    ASSERT_EQ(strings.size(), 5u);
    const int alignments[3][2] = {{0, 2}, {1, 2}, {1, 0}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(strings[i]->getHorizontalAlignment(), alignments[i][0]);
        EXPECT_EQ(strings[i]->getVerticalAlignment(), alignments[i][1]);
    }
    // Opacity keeps only the low byte: 300 - 256 = 44, and 256 wraps to 0.
    EXPECT_EQ(strings[3]->getOpacity(), 44);
    EXPECT_EQ(strings[4]->getOpacity(), 0);
}

// Each case runs, then collects its garbage and draws a few frames; AddressSanitizer sees any
// string or glyph used after it was freed, or freed twice.
TEST_F(HudLuaApiTest, OwnershipHoldsWhateverTheScriptsDo) {
    // Globals such as mine and kept hold a string across cases; setting them to nil in the next
    // case lets the collector free the string after its node has let it go.
    const char* cases[] = {
        // A string of the collector in a node that dies first.
        "local n = LabelBatchNode:create('fonts/mono.ttf', 14) scene:addChild(n) n:release()\n"
        "mine = LabelBatchString:new(0, 2) n:addLabelString(mine) mine:setString('a')\n"
        "n:removeFromParent()",
        "mine = nil",
        // A string of the collector moved between nodes, then collected while listed.
        "local s = LabelBatchString:new(0, 2) node:addLabelString(s) s:setString('ab')\n"
        "local n = LabelBatchNode:create('fonts/sans.ttf', 14) scene:addChild(n) n:release()\n"
        "n:addLabelString(s) n:addLabelString(s) s:setString('abc')",
        // destroyLabelString only unlists a string of the collector.
        "kept = LabelBatchString:new(0, 2) node:addLabelString(kept) kept:setString('k')\n"
        "assert(node:destroyLabelString(kept)) kept:setString('still')",
        "kept = nil",
        // cleanup, then a second add of the same string.
        "local s = node:createLabelString() s:setString('x') s:cleanup()\n"
        "node:addLabelString(s) node:addLabelString(s) s:setString('y')",
        // The node's children go; the strings keep their glyphs.
        "local s = node:createLabelString() s:setString('gone') node:removeAllChildren()\n"
        "s:setString('back') s:setColor({r = 255})",
        // A node's string outlives neither the node nor its handle.
        "local n = LabelBatchNode:create('fonts/mono.ttf', 14)\n"
        "local s = n:createLabelString() s:setString('x') n:release()\n"
        "local fresh = node:createLabelString() fresh:setString('new')\n"
        "assert(not pcall(s.getString, s)) assert(fresh:getString() == 'new')",
    };
    for (const char* chunk : cases) {
        SCOPED_TRACE(chunk);
        const testsupport::LuaResult result = harness.runLua(chunk);
        EXPECT_TRUE(result.ok) << result.error;
        // Two full collections reach objects whose finalizers delay their freeing to a second
        // cycle, and the frames then draw whatever strings are still listed.
        harness.runLuaValues("collectgarbage() collectgarbage()");
        frame(3);
    }
    // Every string still listed on the fixture's node must point back to that node as its list.
    for (LabelBatchString* string : luaNode()->getLabelStrings())
        EXPECT_EQ(string->getList(), luaNode());
}

TEST_F(HudLuaApiTest, ARestartCollectsTheOldStateStringsOnly) {
    // The first string belongs to the old state's collector and the second to the node;
    // CreateNewState replaces the state, and the frames that follow let the replacement and its
    // collection run.
    harness.runLuaValues(R"(
        local s = LabelBatchString:new(0, 2)
        node:addLabelString(s)
        s:setString('old state')
        node:createLabelString():setString('made by the node')
        LuaBridgeCtl:Inst():CreateNewState()
    )");
    frame(3);
    LabelBatchNode* survivor = luaNode();
    ASSERT_NE(survivor, nullptr);
    // Only the node-made string stays listed; the one the old state made is gone with that state.
    ASSERT_EQ(survivor->getLabelStrings().size(), 1u);
    EXPECT_EQ(survivor->getLabelStrings()[0]->getString(), "made by the node");
    // The class is bound again in the new state, so scripts can still make strings.
    EXPECT_EQ(harness.runLuaValues("return tolua.type(LabelBatchString:new(0, 2))"),
              std::vector<std::string>{"LabelBatchString"});
}
