/*
 * Exposes two classes to Lua. LabelBatchString has setters and getters for color, text, opacity,
 * visibility, local z, position and alignment. LabelBatchNode, registered under cc.Node, creates,
 * adds, removes and destroys such strings. Every instance method goes through bindMethod, so a
 * string whose handle was cut off, or a value of another class, raises the invalid-self error
 * before any member runs. A string argument is checked the same way by toString. Strings made by
 * new are pushed with pushCollected, and the class is registered with collect<LabelBatchString>.
 * The destroy hook installed at registration cuts off the handle of any string deleted natively.
 */
#include "lua_hud_module.h"

#include "CCFontAtlas.h"
#include "CheckedSelf.h"
#include "LabelBatchNode.h"
#include "LabelBatchString.h"
#include "LuaBindingSupport.h"

using namespace luabinding;
using cocos2d::Color3B;
using cocos2d::Vec2;

namespace {

// The binding names below follow these prefixes, so __func__ gives each error its correct class
// and method.
const BoundClass kString = clientClass("hud_module", "LabelBatchString");
const BoundClass kNode = clientClass("hud_module", "LabelBatchNode");

// A string argument: nil gives null; a string's handle that was cut off is refused.
bool toString(lua_State* L, int index, LabelBatchString** out) {
    // Used for the one argument of removeLabelString, destroyLabelString and addLabelString.
    return luaval_to_live_object(L, index, kString.luaName(), out);
}

int lua_mmorpg_hud_module_LabelBatchString_constructor(lua_State* L) {
    return bind(L, kString, __func__, [L](Call& call) {
        // Two arguments, h and v, read at indices 2 and 3 as 32-bit integers. This is the same
        // pair that createLabelString defaults to H_LEFT and V_BOTTOM.
        if (call.count() != 2)
            return call.wrongCount(2);
        int h = 0, v = 0;
        if (!luaval_to_int32(L, 2, &h) || !luaval_to_int32(L, 3, &v))
            return call.invalidArguments();
        // Pushed with pushCollected rather than returnObject, matching the
        // collect<LabelBatchString> collector given at registration.
        pushCollected(L, new LabelBatchString(h, v), kString.luaName());
        return call.returnValues(1);
    });
}

int lua_mmorpg_hud_module_LabelBatchString_setColor(lua_State* L) {
    return bindMethod<LabelBatchString>(L, kString, __func__, [L](Call& call, auto* string) {
        if (call.count() != 1)
            return call.wrongCount(1);
        Color3B color;
        // luaval_to_color3b fills color from the argument. On failure the string's color is left
        // untouched.
        if (!luaval_to_color3b(L, 2, &color))
            return call.invalidArguments();
        string->setColor(color);
        return call.returnSelf();
    });
}

int lua_mmorpg_hud_module_LabelBatchString_getColor(lua_State* L) {
    return bindMethod<LabelBatchString>(L, kString, __func__, [L](Call& call, auto* string) {
        if (call.count() != 0)
            return call.wrongCount(0);
        // color3b_to_luaval pushes the color as one Lua value, so one result is reported.
        color3b_to_luaval(L, string->getColor());
        return call.returnValues(1);
    });
}

int lua_mmorpg_hud_module_LabelBatchString_getString(lua_State* L) {
    return bindMethod<LabelBatchString>(L, kString, __func__, [L](Call& call, auto* string) {
        if (call.count() != 0)
            return call.wrongCount(0);
        const std::string& text = string->getString();
        // Pushing with the explicit size keeps any bytes after an embedded zero, which a C-string
        // push would drop.
        lua_pushlstring(L, text.data(), text.size());
        return call.returnValues(1);
    });
}

int lua_mmorpg_hud_module_LabelBatchString_setString(lua_State* L) {
    return bindMethod<LabelBatchString>(L, kString, __func__, [L](Call& call, auto* string) {
        if (call.count() != 1)
            return call.wrongCount(1);
        std::string text;
        // Any Lua value that luaval_to_std_string rejects leaves the old text in place.
        if (!luaval_to_std_string(L, 2, &text))
            return call.invalidArguments();
        string->setString(text);
        return call.returnSelf();
    });
}

int lua_mmorpg_hud_module_LabelBatchString_isVisible(lua_State* L) {
    return bindMethod<LabelBatchString>(L, kString, __func__, [](Call& call, auto* string) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnBoolean(string->isVisible());
    });
}

int lua_mmorpg_hud_module_LabelBatchString_setOpacity(lua_State* L) {
    return bindMethod<LabelBatchString>(L, kString, __func__, [L](Call& call, auto* string) {
        if (call.count() != 1)
            return call.wrongCount(1);
        uint16_t opacity = 0;
        // Read as uint16_t, then narrowed to the uint8_t that setOpacity takes. Values from 0 to
        // 255 pass through unchanged.
        if (!luaval_to_uint16(L, 2, &opacity))
            return call.invalidArguments();
        string->setOpacity(static_cast<uint8_t>(opacity));
        return call.returnSelf();
    });
}

int lua_mmorpg_hud_module_LabelBatchString_cleanup(lua_State* L) {
    return bindMethod<LabelBatchString>(L, kString, __func__, [](Call& call, auto* string) {
        if (call.count() != 0)
            return call.wrongCount(0);
        string->cleanup();
        return call.returnSelf();
    });
}

int lua_mmorpg_hud_module_LabelBatchString_getLocalZ(lua_State* L) {
    return bindMethod<LabelBatchString>(L, kString, __func__, [](Call& call, auto* string) {
        if (call.count() != 0)
            return call.wrongCount(0);
        // The local z order comes back as a plain number, and setLocalZ stores one read as a
        // 32-bit integer.
        return call.returnNumber(string->getLocalZOrder());
    });
}

int lua_mmorpg_hud_module_LabelBatchString_getContentSize(lua_State* L) {
    return bindMethod<LabelBatchString>(L, kString, __func__, [L](Call& call, auto* string) {
        if (call.count() != 0)
            return call.wrongCount(0);
        // size_to_luaval pushes the content size as one Lua value.
        size_to_luaval(L, string->getContentSize());
        return call.returnValues(1);
    });
}

int lua_mmorpg_hud_module_LabelBatchString_setLocalZ(lua_State* L) {
    return bindMethod<LabelBatchString>(L, kString, __func__, [L](Call& call, auto* string) {
        if (call.count() != 1)
            return call.wrongCount(1);
        int z = 0;
        if (!luaval_to_int32(L, 2, &z))
            return call.invalidArguments();
        string->setLocalZOrder(z);
        return call.returnSelf();
    });
}

int lua_mmorpg_hud_module_LabelBatchString_setPosition(lua_State* L) {
    return bindMethod<LabelBatchString>(L, kString, __func__, [L](Call& call, auto* string) {
        if (call.count() != 2)
            return call.wrongCount(2);
        double x = 0, y = 0;
        // Coordinates are read as doubles and narrowed to float for the Vec2. For example, 10.5
        // and 20 become Vec2(10.5f, 20.0f).
        if (!luaval_to_number(L, 2, &x) || !luaval_to_number(L, 3, &y))
            return call.invalidArguments();
        string->setPosition(Vec2(static_cast<float>(x), static_cast<float>(y)));
        return call.returnSelf();
    });
}

int lua_mmorpg_hud_module_LabelBatchString_setAlignment(lua_State* L) {
    return bindMethod<LabelBatchString>(L, kString, __func__, [L](Call& call, auto* string) {
        if (call.count() != 2)
            return call.wrongCount(2);
        int h = 0, v = 0;
        // The same two integers the constructor takes, applied to an existing string.
        if (!luaval_to_int32(L, 2, &h) || !luaval_to_int32(L, 3, &v))
            return call.invalidArguments();
        string->setAlignment(h, v);
        return call.returnSelf();
    });
}

int lua_mmorpg_hud_module_LabelBatchString_setVisible(lua_State* L) {
    return bindMethod<LabelBatchString>(L, kString, __func__, [L](Call& call, auto* string) {
        if (call.count() != 1)
            return call.wrongCount(1);
        bool visible = false;
        // luaval_to_boolean fills visible, and a failed conversion leaves visibility unchanged.
        if (!luaval_to_boolean(L, 2, &visible))
            return call.invalidArguments();
        string->setVisible(visible);
        return call.returnSelf();
    });
}

int lua_mmorpg_hud_module_LabelBatchString_getPosition(lua_State* L) {
    return bindMethod<LabelBatchString>(L, kString, __func__, [L](Call& call, auto* string) {
        if (call.count() != 0)
            return call.wrongCount(0);
        // vec2_to_luaval pushes the position as one Lua value, so one result is reported.
        vec2_to_luaval(L, string->getPosition());
        return call.returnValues(1);
    });
}

int lua_mmorpg_hud_module_LabelBatchNode_hasOutline(lua_State* L) {
    return bindMethod<LabelBatchNode>(L, kNode, __func__, [](Call& call, auto* node) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnBoolean(node->hasOutline());
    });
}

// removeLabelString and destroyLabelString: a string or nil, a boolean back.
template <class Op> int stringQuery(lua_State* L, const char* bindingName, Op op) {
    // Both operations share the self check, the one-argument rule and the toString conversion. op
    // receives the node and a string pointer, which is null when nil was passed. op is captured by
    // value into the closure.
    return bindMethod<LabelBatchNode>(L, kNode, bindingName, [L, op](Call& call, auto* node) {
        if (call.count() != 1)
            return call.wrongCount(1);
        LabelBatchString* string = nullptr;
        if (!toString(L, 2, &string))
            return call.invalidArguments();
        // The boolean that op returns goes back unchanged, so Lua sees exactly what
        // removeLabelString or destroyLabelString reported.
        return call.returnBoolean(op(node, string));
    });
}

int lua_mmorpg_hud_module_LabelBatchNode_removeLabelString(lua_State* L) {
    return stringQuery(L, __func__, [](LabelBatchNode* node, LabelBatchString* string) {
        return node->removeLabelString(string);
    });
}

int lua_mmorpg_hud_module_LabelBatchNode_destroyLabelString(lua_State* L) {
    return stringQuery(L, __func__, [](LabelBatchNode* node, LabelBatchString* string) {
        return node->destroyLabelString(string);
    });
}

int lua_mmorpg_hud_module_LabelBatchNode_getFontAltas(lua_State* L) {
    return bindMethod<LabelBatchNode>(L, kNode, __func__, [](Call& call, auto* node) {
        if (call.count() != 0)
            return call.wrongCount(0);
        // The font atlas is pushed under the type name cc.FontAtlas.
        return call.returnObject(node->getFontAtlas(), "cc.FontAtlas");
    });
}

int lua_mmorpg_hud_module_LabelBatchNode_createLabelString(lua_State* L) {
    return bindMethod<LabelBatchNode>(L, kNode, __func__, [L](Call& call, auto* node) {
        // Zero to two arguments. With none, h and v stay H_LEFT and V_BOTTOM. With one, only h is
        // read, so a call with one argument x passes (x, V_BOTTOM).
        const int count = call.count();
        if (count > 2)
            return call.wrongCount(0);
        int h = LabelBatchString::H_LEFT, v = LabelBatchString::V_BOTTOM;
        if ((count >= 1 && !luaval_to_int32(L, 2, &h)) ||
            (count == 2 && !luaval_to_int32(L, 3, &v)))
            return call.invalidArguments();
        // The new string goes out through returnObject, while new uses pushCollected.
        return call.returnObject(node->createLabelString(h, v), kString.luaName());
    });
}

int lua_mmorpg_hud_module_LabelBatchNode_addLabelString(lua_State* L) {
    return bindMethod<LabelBatchNode>(L, kNode, __func__, [L](Call& call, auto* node) {
        if (call.count() != 1)
            return call.wrongCount(1);
        LabelBatchString* string = nullptr;
        if (!toString(L, 2, &string))
            return call.invalidArguments();
        // A nil argument reaches addLabelString as a null pointer, following toString.
        node->addLabelString(string);
        return call.returnSelf();
    });
}

int lua_mmorpg_hud_module_LabelBatchNode_create(lua_State* L) {
    return bind(L, kNode, __func__, [L](Call& call) {
        const int count = call.count();
        // Two or three arguments: path, size and an optional outline that stays -1 when omitted. A
        // call with size 24 alone passes outline -1, and one with 24 and 2 passes 2.
        if (count != 2 && count != 3)
            return call.wrongStaticCount(2);
        std::string path;
        double size = 0;
        int outline = -1;
        if (!luaval_to_std_string(L, 2, &path) || !luaval_to_number(L, 3, &size) ||
            (count == 3 && !luaval_to_int32(L, 4, &outline)))
            return call.invalidArguments();
        // The size is narrowed from double to float for LabelBatchNode::create.
        return call.returnObject(LabelBatchNode::create(path, static_cast<float>(size), outline),
                                 kNode.luaName());
    });
}

} // namespace

int lua_register_LabelBatchString(lua_State* L) {
    // A string deleted natively leaves no handle in any Lua state that could reach it, or a new
    // string at the same address.
    LabelBatchString::setDestroyHook(
        [](LabelBatchString* string) { cutOffFromLua(string, kString.luaName()); });
    // Only LabelBatchString is registered with a collector argument. LabelBatchNode is registered
    // without one.
    registerClass<LabelBatchString>(
        L, kString, "",
        {{"new", lua_mmorpg_hud_module_LabelBatchString_constructor, MethodKind::Static},
         {"setColor", lua_mmorpg_hud_module_LabelBatchString_setColor},
         {"getColor", lua_mmorpg_hud_module_LabelBatchString_getColor},
         {"getString", lua_mmorpg_hud_module_LabelBatchString_getString},
         {"setString", lua_mmorpg_hud_module_LabelBatchString_setString},
         {"isVisible", lua_mmorpg_hud_module_LabelBatchString_isVisible},
         {"setOpacity", lua_mmorpg_hud_module_LabelBatchString_setOpacity},
         {"cleanup", lua_mmorpg_hud_module_LabelBatchString_cleanup},
         {"getLocalZ", lua_mmorpg_hud_module_LabelBatchString_getLocalZ},
         {"getContentSize", lua_mmorpg_hud_module_LabelBatchString_getContentSize},
         {"setLocalZ", lua_mmorpg_hud_module_LabelBatchString_setLocalZ},
         {"setPosition", lua_mmorpg_hud_module_LabelBatchString_setPosition},
         {"setAlignment", lua_mmorpg_hud_module_LabelBatchString_setAlignment},
         {"setVisible", lua_mmorpg_hud_module_LabelBatchString_setVisible},
         {"getPosition", lua_mmorpg_hud_module_LabelBatchString_getPosition}},
        // tolua's default collector would free a string without running its destructor.
        collect<LabelBatchString>);
    return 1;
}

int lua_register_LabelBatchNode(lua_State* L) {
    // cc.Node is its Lua base name, and create is its only static entry.
    registerClass<LabelBatchNode>(
        L, kNode, "cc.Node",
        {{"hasOutline", lua_mmorpg_hud_module_LabelBatchNode_hasOutline},
         {"removeLabelString", lua_mmorpg_hud_module_LabelBatchNode_removeLabelString},
         {"destroyLabelString", lua_mmorpg_hud_module_LabelBatchNode_destroyLabelString},
         {"getFontAltas", lua_mmorpg_hud_module_LabelBatchNode_getFontAltas},
         {"createLabelString", lua_mmorpg_hud_module_LabelBatchNode_createLabelString},
         {"addLabelString", lua_mmorpg_hud_module_LabelBatchNode_addLabelString},
         {"create", lua_mmorpg_hud_module_LabelBatchNode_create, MethodKind::Static}});
    return 1;
}
