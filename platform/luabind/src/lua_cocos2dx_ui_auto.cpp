#include "lua_cocos2dx_ui_auto.hpp"

#include "engine_binding.h"
#include "ui/CocosGUI.h"

using namespace cocos2d;
using namespace cocos2d::ui;
using namespace engine_binding;

namespace {

int lua_cocos2dx_ui_Widget_create(lua_State* L) {
    if (argc(L) != 0)
        return wrongCountStatic(L, "ccui.Widget:create", argc(L), 0);
    object_to_luaval<Widget>(L, "ccui.Widget", Widget::create());
    return 1;
}

int lua_cocos2dx_ui_Widget_setEnabled(lua_State* L) {
    if (argc(L) != 1)
        return wrongCount(L, "ccui.Widget:setEnabled", argc(L), 1);
    bool enabled = false;
    if (!luaval_to_boolean(L, 2, &enabled))
        return invalidArguments(L, "lua_cocos2dx_ui_Widget_setEnabled");
    self<Widget>(L)->setEnabled(enabled);
    return returnSelf(L);
}

int lua_cocos2dx_ui_Widget_isEnabled(lua_State* L) {
    if (argc(L) != 0)
        return wrongCount(L, "ccui.Widget:isEnabled", argc(L), 0);
    tolua_pushboolean(L, self<Widget>(L)->isEnabled());
    return 1;
}

int lua_cocos2dx_ui_Widget_setTouchEnabled(lua_State* L) {
    if (argc(L) != 1)
        return wrongCount(L, "ccui.Widget:setTouchEnabled", argc(L), 1);
    bool enabled = false;
    if (!luaval_to_boolean(L, 2, &enabled))
        return invalidArguments(L, "lua_cocos2dx_ui_Widget_setTouchEnabled");
    self<Widget>(L)->setTouchEnabled(enabled);
    return returnSelf(L);
}

int lua_cocos2dx_ui_Widget_isTouchEnabled(lua_State* L) {
    if (argc(L) != 0)
        return wrongCount(L, "ccui.Widget:isTouchEnabled", argc(L), 0);
    tolua_pushboolean(L, self<Widget>(L)->isTouchEnabled());
    return 1;
}

void registerWidget(lua_State* L) {
    registerClass<Widget>(L, "Widget", "ccui.Widget", "cc.Node",
                          {{"create", lua_cocos2dx_ui_Widget_create},
                           {"setEnabled", lua_cocos2dx_ui_Widget_setEnabled},
                           {"isEnabled", lua_cocos2dx_ui_Widget_isEnabled},
                           {"setTouchEnabled", lua_cocos2dx_ui_Widget_setTouchEnabled},
                           {"isTouchEnabled", lua_cocos2dx_ui_Widget_isTouchEnabled}});
}

// The classes in base-first order: a class's base is registered before it.
void (*const kClassRegistrations[])(lua_State*) = {
    registerWidget,
};

} // namespace

int register_all_cocos2dx_ui(lua_State* L) {
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "ccui", 0);
    tolua_beginmodule(L, "ccui");
    for (auto registration : kClassRegistrations)
        registration(L);
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}
