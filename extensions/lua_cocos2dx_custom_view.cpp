/*
 * Builds the Lua class "ccexp.CustomView" over the engine's WebView, as a subclass of
 * "ccui.Widget", with constructors, navigation, loading and four listener setters. Every binding
 * goes through bind with kWebView, so its errors name "ccexp.WebView", while the objects it pushes
 * carry kCustomView's Lua name. The templates action, withText and withFlag cover methods that
 * only check the count, convert zero or one argument, call the view and return self. setCallback
 * covers the listener setters, which reference the Lua function, tie it to the view and install a
 * native callback; that callback later runs the function through callHandler on the engine's Lua
 * stack. register_custom_view creates the class in module ccexp, then adds the four setters by the
 * class's Lua name.
 */
#include "lua_cocos2dx_additions_modules.h"

#include "CCLuaEngine.h"
#include "LuaBinding.h"
#include "LuaScriptHandlerMgr.h"
#include "ui/UIWebView.h"

using cocos2d::LuaEngine;
using cocos2d::LuaStack;
using cocos2d::ScriptHandlerMgr;
using cocos2d::experimental::ui::WebView;
using namespace luabinding;

namespace {

// The Lua class, and the names its errors give: "ccexp.WebView:<method>" and
// "lua_cocos2dx_experimental_<method>".
const BoundClass kCustomView("ccexp.CustomView", "CustomView", "lua_cocos2dx_experimental_");
// This descriptor is only passed to bind; every pushed view uses kCustomView's Lua name.
const BoundClass kWebView("ccexp.WebView", "CustomView", "lua_cocos2dx_experimental_");

// Runs the handler with the view and the text, in the state current at the call.
int callHandler(int handler, WebView* view, const std::string& text) {
    // Uses the engine's own stack, not the state the setter ran in; the native callback keeps no
    // lua_State.
    LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
    stack->pushObject(view, kCustomView.luaName());
    stack->pushString(text.c_str(), static_cast<int>(text.size()));
    // Passes two arguments, the view and then the text; setOnShouldStartLoading tests the integer
    // result.
    return stack->executeFunctionByHandler(handler, 2);
}

// A method without arguments or result.
template <class Op> int action(lua_State* L, const char* name, Op op) {
    return bind(L, kWebView, name, [&op](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        op(call.object<WebView>());
        return call.returnSelf();
    });
}

// A method of one text argument.
template <class Op> int withText(lua_State* L, const char* name, Op op) {
    return bind(L, kWebView, name, [L, &op](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        std::string text;
        // The single argument is at index 2, after self; a non-string gives invalidArguments
        // before op runs.
        if (!luaval_to_std_string(L, 2, &text))
            return call.invalidArguments();
        op(call.object<WebView>(), text);
        return call.returnSelf();
    });
}

// A method of one boolean argument.
template <class Op> int withFlag(lua_State* L, const char* name, Op op) {
    return bind(L, kWebView, name, [L, &op](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        bool flag = false;
        // A value that luaval_to_boolean refuses gives invalidArguments and leaves the view
        // unchanged.
        if (!luaval_to_boolean(L, 2, &flag))
            return call.invalidArguments();
        op(call.object<WebView>(), flag);
        return call.returnSelf();
    });
}

// A callback setter: the function's id (0 for anything else) is tied to the view, and the
// native callback that holds it replaces the one set before.
template <class Set> int setCallback(lua_State* L, const char* name, Set set) {
    return bind(L, kWebView, name, [L, &set](Call& call) {
        // Requires exactly one argument; any other count returns before a reference is made.
        if (call.count() != 1)
            return call.wrongStaticCount(1);
        WebView* view = call.object<WebView>();
        // The same reference id goes both to addCustomHandler and to the native callback that set
        // installs.
        const int handler = toluafix_ref_function(L, 2, 0);
        ScriptHandlerMgr::getInstance()->addCustomHandler(view, handler);
        set(view, handler);
        // Unlike the other setters in this file, this returns nothing to Lua.
        return call.returnNothing();
    });
}

// Wraps a handler for callbacks whose result the view does not use; the URL becomes the handler's
// second argument.
WebView::ccWebViewCallback notice(int handler) {
    return [handler](WebView* view, const std::string& url) { callHandler(handler, view, url); };
}

int lua_cocos2dx_experimental_constructor(lua_State* L) {
    return bind(L, kWebView, __func__, [L](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        // Built with new and autoreleased, then pushed directly as an engine object instead of
        // through returnObject.
        auto* view = new WebView();
        view->autorelease();
        toluafix_pushusertype_ccobject(L, static_cast<int>(view->_ID), &view->_luaID, view,
                                       kCustomView.luaName());
        return call.returnValues(1);
    });
}

int lua_cocos2dx_experimental_create(lua_State* L) {
    return bind(L, kWebView, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongStaticCount(0);
        return call.returnObject(WebView::create(), kCustomView.luaName());
    });
}

int lua_cocos2dx_experimental_canGoBack(lua_State* L) {
    return bind(L, kWebView, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnBoolean(call.object<WebView>()->canGoBack());
    });
}

int lua_cocos2dx_experimental_canGoForward(lua_State* L) {
    return bind(L, kWebView, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnBoolean(call.object<WebView>()->canGoForward());
    });
}

int lua_cocos2dx_experimental_goBack(lua_State* L) {
    return action(L, __func__, [](WebView* view) { view->goBack(); });
}

int lua_cocos2dx_experimental_goForward(lua_State* L) {
    return action(L, __func__, [](WebView* view) { view->goForward(); });
}

int lua_cocos2dx_experimental_reload(lua_State* L) {
    return action(L, __func__, [](WebView* view) { view->reload(); });
}

int lua_cocos2dx_experimental_stopLoading(lua_State* L) {
    return action(L, __func__, [](WebView* view) { view->stopLoading(); });
}

int lua_cocos2dx_experimental_loadFile(lua_State* L) {
    return withText(L, __func__,
                    [](WebView* view, const std::string& file) { view->loadFile(file); });
}

int lua_cocos2dx_experimental_evaluateJS(lua_State* L) {
    return withText(L, __func__,
                    [](WebView* view, const std::string& js) { view->evaluateJS(js); });
}

int lua_cocos2dx_experimental_setJavascriptInterfaceScheme(lua_State* L) {
    return withText(L, __func__, [](WebView* view, const std::string& scheme) {
        view->setJavascriptInterfaceScheme(scheme);
    });
}

int lua_cocos2dx_experimental_setBounces(lua_State* L) {
    return withFlag(L, __func__, [](WebView* view, bool flag) { view->setBounces(flag); });
}

int lua_cocos2dx_experimental_setScalesPageToFit(lua_State* L) {
    return withFlag(L, __func__, [](WebView* view, bool flag) { view->setScalesPageToFit(flag); });
}

int lua_cocos2dx_experimental_loadHTMLString(lua_State* L) {
    return bind(L, kWebView, __func__, [L](Call& call) {
        const int count = call.count();
        // Allows one or two arguments; a wrong count is reported as 1 either way.
        if (count != 1 && count != 2)
            return call.wrongCount(1);
        std::string html;
        std::string baseURL;
        // Index 3 is read only when a second argument was given; otherwise baseURL stays empty and
        // is passed empty.
        if (!luaval_to_std_string(L, 2, &html) ||
            (count == 2 && !luaval_to_std_string(L, 3, &baseURL)))
            return call.invalidArguments();
        call.object<WebView>()->loadHTMLString(html, baseURL);
        return call.returnSelf();
    });
}

// A failed conversion gives the wrong-count error.
int lua_cocos2dx_experimental_loadURL(lua_State* L) {
    return bind(L, kWebView, __func__, [L](Call& call) {
        const int count = call.count();
        std::string url;
        bool cleanCachedData = false;
        // Short-circuiting leaves index 3 unread unless two arguments were given.
        if ((count != 1 && count != 2) || !luaval_to_std_string(L, 2, &url) ||
            (count == 2 && !luaval_to_boolean(L, 3, &cleanCachedData)))
            return call.wrongCount(1);
        // With one argument the one-argument overload runs, so the view's own default applies
        // instead of the false set above.
        if (count == 1)
            call.object<WebView>()->loadURL(url);
        else
            call.object<WebView>()->loadURL(url, cleanCachedData);
        return call.returnSelf();
    });
}

// The native callback cannot reach Lua.
int lua_cocos2dx_experimental_getOnJSCallback(lua_State* L) {
    return bind(L, kWebView, __func__, [L](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        // The native getter is still called, but Lua always receives nil.
        call.object<WebView>()->getOnJSCallback();
        lua_pushnil(L);
        return call.returnValues(1);
    });
}

// The load goes on only when the function returns true or a non-zero number.
int lua_cocos2dx_experimental_setOnShouldStartLoading(lua_State* L) {
    return setCallback(L, __func__, [](WebView* view, int handler) {
        view->setOnShouldStartLoading([handler](WebView* sender, const std::string& url) {
            return callHandler(handler, sender, url) != 0;
        });
    });
}

int lua_cocos2dx_experimental_setOnDidFinishLoading(lua_State* L) {
    return setCallback(L, __func__, [](WebView* view, int handler) {
        view->setOnDidFinishLoading(notice(handler));
    });
}

int lua_cocos2dx_experimental_setOnDidFailLoading(lua_State* L) {
    return setCallback(L, __func__, [](WebView* view, int handler) {
        view->setOnDidFailLoading(notice(handler));
    });
}

int lua_cocos2dx_experimental_setOnJSCallback(lua_State* L) {
    return setCallback(L, __func__,
                       [](WebView* view, int handler) { view->setOnJSCallback(notice(handler)); });
}

} // namespace

int register_custom_view(lua_State* L) {
    // tolua_open prepares the state before any module or class is made.
    tolua_open(L);
    // _G is pushed as the table that tolua_module and tolua_beginmodule work in; it is popped at
    // the end, leaving the stack as it was found.
    lua_getglobal(L, "_G");
    tolua_module(L, "ccexp", 0);
    tolua_beginmodule(L, "ccexp");
    // Builds the class inside ccexp with "ccui.Widget" as its base; the pairs that follow are its
    // methods, with "new" and "create" marked Static.
    registerClass<WebView>(
        L, kCustomView, "ccui.Widget",
        {{"new", lua_cocos2dx_experimental_constructor, MethodKind::Static},
         {"canGoBack", lua_cocos2dx_experimental_canGoBack},
         {"loadHTMLString", lua_cocos2dx_experimental_loadHTMLString},
         {"goForward", lua_cocos2dx_experimental_goForward},
         {"goBack", lua_cocos2dx_experimental_goBack},
         {"setScalesPageToFit", lua_cocos2dx_experimental_setScalesPageToFit},
         {"loadFile", lua_cocos2dx_experimental_loadFile},
         {"loadURL", lua_cocos2dx_experimental_loadURL},
         {"setBounces", lua_cocos2dx_experimental_setBounces},
         {"evaluateJS", lua_cocos2dx_experimental_evaluateJS},
         {"getOnJSCallback", lua_cocos2dx_experimental_getOnJSCallback},
         {"canGoForward", lua_cocos2dx_experimental_canGoForward},
         {"stopLoading", lua_cocos2dx_experimental_stopLoading},
         {"reload", lua_cocos2dx_experimental_reload},
         {"setJavascriptInterfaceScheme", lua_cocos2dx_experimental_setJavascriptInterfaceScheme},
         {"create", lua_cocos2dx_experimental_create, MethodKind::Static}});
    tolua_endmodule(L);
    // These setters are added after the module is closed, by the class's Lua name rather than
    // through the open module.
    addMethods(L, kCustomView.luaName(),
               {{"setOnShouldStartLoading", lua_cocos2dx_experimental_setOnShouldStartLoading},
                {"setOnDidFinishLoading", lua_cocos2dx_experimental_setOnDidFinishLoading},
                {"setOnDidFailLoading", lua_cocos2dx_experimental_setOnDidFailLoading},
                {"setOnJSCallback", lua_cocos2dx_experimental_setOnJSCallback}});
    lua_pop(L, 1);
    return 0;
}
