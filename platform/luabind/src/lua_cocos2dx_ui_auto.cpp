#include "lua_cocos2dx_ui_auto.hpp"

#include "LuaBinding.h"
#include "ui/CocosGUI.h"

using namespace cocos2d;
using namespace cocos2d::ui;
using namespace luabinding;

namespace {

const BoundClass kWidget("ccui.Widget", "Widget", "lua_cocos2dx_ui_Widget_");

int lua_cocos2dx_ui_Widget_create(lua_State* L) {
    return bind(L, kWidget, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongStaticCount(0);
        return call.returnObject(Widget::create(), kWidget.luaName());
    });
}

int lua_cocos2dx_ui_Widget_setEnabled(lua_State* L) {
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
