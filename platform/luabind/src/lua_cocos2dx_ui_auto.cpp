/*
 * Exposes the engine's Widget, Text and RichText classes to Lua as ccui.Widget, ccui.Text and
 * ccui.RichText. Each binding hands a lambda to bind, together with its class's BoundClass and its
 * own name. The lambda checks call.count(), reads arguments from stack index 2 onward with the
 * luaval_to_* converters, and answers through the helpers of call. register_all_cocos2dx_ui opens
 * the global module and then the ccui module, and runs the registrations in kClassRegistrations
 * order, so ccui.Widget exists when Text and RichText name it as their base.
 */
#include "lua_cocos2dx_ui_auto.hpp"

#include "LuaBinding.h"
#include "ui/CocosGUI.h"

using namespace cocos2d;
using namespace cocos2d::ui;
using namespace luabinding;

namespace {

// The third string is the prefix that every Widget binding's name below begins with, and each
// binding passes its name to bind as __func__.
const BoundClass kWidget("ccui.Widget", "Widget", "lua_cocos2dx_ui_Widget_");
const BoundClass kText("ccui.Text", "Text", "lua_cocos2dx_ui_Text_");

// Static: takes no arguments, and any other count goes to wrongStaticCount(0).
int lua_cocos2dx_ui_Widget_create(lua_State* L) {
    return bind(L, kWidget, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongStaticCount(0);
        return call.returnObject(Widget::create(), kWidget.luaName());
    });
}

int lua_cocos2dx_ui_Widget_setEnabled(lua_State* L) {
    // call.count() leaves out the object, which call.object reads, so the one argument of
    // w:setEnabled(true) sits at stack index 2. A value that luaval_to_boolean rejects ends in
    // invalidArguments before the widget changes.
    return bind(L, kWidget, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        bool enabled = false;
        if (!luaval_to_boolean(L, 2, &enabled))
            return call.invalidArguments();
        call.object<Widget>()->setEnabled(enabled);
        return call.returnSelf();
    });
}

int lua_cocos2dx_ui_Widget_isEnabled(lua_State* L) {
    return bind(L, kWidget, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnBoolean(call.object<Widget>()->isEnabled());
    });
}

int lua_cocos2dx_ui_Widget_setTouchEnabled(lua_State* L) {
    // Read the same way as setEnabled: one argument at index 2, checked before the widget changes.
    return bind(L, kWidget, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        bool enabled = false;
        if (!luaval_to_boolean(L, 2, &enabled))
            return call.invalidArguments();
        call.object<Widget>()->setTouchEnabled(enabled);
        return call.returnSelf();
    });
}

int lua_cocos2dx_ui_Widget_isTouchEnabled(lua_State* L) {
    return bind(L, kWidget, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnBoolean(call.object<Widget>()->isTouchEnabled());
    });
}

void registerWidget(lua_State* L) {
    registerClass<Widget>(L, kWidget, "cc.Node",
                          {{"create", lua_cocos2dx_ui_Widget_create, MethodKind::Static},
                           {"setEnabled", lua_cocos2dx_ui_Widget_setEnabled},
                           {"isEnabled", lua_cocos2dx_ui_Widget_isEnabled},
                           {"setTouchEnabled", lua_cocos2dx_ui_Widget_setTouchEnabled},
                           {"isTouchEnabled", lua_cocos2dx_ui_Widget_isTouchEnabled}});
}

// Two forms: no arguments, or text, font name and size. For ccui.Text:create("Hi", "Arial", 24)
// the count is 3, the strings come from indices 2 and 3, and 24 comes from index 4 and is passed
// on as 24.0f. Any count other than 0 or 3, such as 2, goes to wrongStaticCount.
int lua_cocos2dx_ui_Text_create(lua_State* L) {
    return bind(L, kText, __func__, [L](Call& call) {
        const int count = call.count();
        if (count == 0)
            return call.returnObject(Text::create(), kText.luaName());
        std::string text, fontName;
        // A double, since luaval_to_number writes one; it is narrowed to float only when passed to
        // Text::create.
        double fontSize = 0;
        if (count != 3)
            return call.wrongStaticCount(0);
        if (!luaval_to_std_string(L, 2, &text) || !luaval_to_std_string(L, 3, &fontName) ||
            !luaval_to_number(L, 4, &fontSize))
            return call.invalidArguments();
        return call.returnObject(Text::create(text, fontName, static_cast<float>(fontSize)),
                                 kText.luaName());
    });
}

int lua_cocos2dx_ui_Text_setString(lua_State* L) {
    return bind(L, kText, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        std::string text;
        if (!luaval_to_std_string(L, 2, &text))
            return call.invalidArguments();
        call.object<Text>()->setString(text);
        return call.returnSelf();
    });
}

int lua_cocos2dx_ui_Text_getString(lua_State* L) {
    return bind(L, kText, __func__, [L](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        const std::string& text = call.object<Text>()->getString();
        // lua_pushlstring takes the length, so a string holding zero bytes reaches Lua whole.
        lua_pushlstring(L, text.data(), text.size());
        // Counts the one string pushed above as the result.
        return call.returnValues(1);
    });
}

int lua_cocos2dx_ui_Text_setTextColor(lua_State* L) {
    return bind(L, kText, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        Color4B color;
        if (!luaval_to_color4b(L, 2, &color))
            return call.invalidArguments();
        call.object<Text>()->setTextColor(color);
        return call.returnSelf();
    });
}

int lua_cocos2dx_ui_Text_getTextColor(lua_State* L) {
    return bind(L, kText, __func__, [L](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        const Color4B& color = call.object<Text>()->getTextColor();
        // Answers with a new table of four numbers from 0 to 255; opaque red gives {r = 255, g =
        // 0, b = 0, a = 255}.
        lua_newtable(L);
        const std::pair<const char*, uint8_t> channels[] = {
            {"r", color.r}, {"g", color.g}, {"b", color.b}, {"a", color.a}};
        for (const auto& channel : channels) {
            lua_pushnumber(L, channel.second);
            // The table lies just under the pushed number, at -2, and lua_setfield pops the
            // number.
            lua_setfield(L, -2, channel.first);
        }
        return call.returnValues(1);
    });
}

void registerText(lua_State* L) {
    // Names ccui.Widget as the base, which kClassRegistrations registers before this.
    registerClass<Text>(L, kText, "ccui.Widget",
                        {{"create", lua_cocos2dx_ui_Text_create, MethodKind::Static},
                         {"setString", lua_cocos2dx_ui_Text_setString},
                         {"getString", lua_cocos2dx_ui_Text_getString},
                         {"setTextColor", lua_cocos2dx_ui_Text_setTextColor},
                         {"getTextColor", lua_cocos2dx_ui_Text_getTextColor}});
}

const BoundClass kRichText("ccui.RichText", "RichText", "lua_cocos2dx_ui_RichText_");

int lua_cocos2dx_ui_RichText_create(lua_State* L) {
    return bind(L, kRichText, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongStaticCount(0);
        return call.returnObject(RichText::create(), kRichText.luaName());
    });
}

// Nil when the text is not well-formed.
int lua_cocos2dx_ui_RichText_createWithXML(lua_State* L) {
    return bind(L, kRichText, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongStaticCount(1);
        std::string xml;
        if (!luaval_to_std_string(L, 2, &xml))
            return call.invalidArguments();
        return call.returnObject(RichText::createWithXML(xml), kRichText.luaName());
    });
}

int lua_cocos2dx_ui_RichText_formatText(lua_State* L) {
    return bind(L, kRichText, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        call.object<RichText>()->formatText();
        return call.returnSelf();
    });
}

void registerRichText(lua_State* L) {
    registerClass<RichText>(
        L, kRichText, "ccui.Widget",
        {{"create", lua_cocos2dx_ui_RichText_create, MethodKind::Static},
         {"createWithXML", lua_cocos2dx_ui_RichText_createWithXML, MethodKind::Static},
         {"formatText", lua_cocos2dx_ui_RichText_formatText}});
}

// The classes in base-first order: a class's base is registered before it.
void (*const kClassRegistrations[])(lua_State*) = {
    registerWidget,
    registerText,
    registerRichText,
};

} // namespace

int register_all_cocos2dx_ui(lua_State* L) {
    tolua_open(L);
    // A null name, opened with tolua_beginmodule(L, nullptr), stands for the global table, so ccui
    // is made as a global.
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "ccui", 0);
    tolua_beginmodule(L, "ccui");
    for (auto registration : kClassRegistrations)
        registration(L);
    // Two ends close ccui and then the global module, matching the two begins.
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}
