/*
 * Lets Lua scripts build and paint CustomTexture2D objects, and create UnderLineComponent objects
 * and attach them to nodes. Each binding checks the argument count, which leaves out self, and
 * converts the Lua values starting at stack index 2. It then calls the C++ method and returns
 * either self, so calls can be chained, or a result. The painting methods share paint and
 * toIntsAndColor, which fix the layout of integers followed by one colour. The two registration
 * functions publish the method tables, with cc.Texture2D and cc.DrawNode as the Lua bases.
 */
#include "lua_tools_ui.h"

#include "CheckedSelf.h"
#include "CustomTexture2D.h"
#include "LuaBindingSupport.h"
#include "UnderLineComponent.h"

using namespace luabinding;
using cocos2d::Color3B;
using cocos2d::Color4B;

namespace {

// Bound-class descriptors used by every binding and registration below; their luaName is the type
// name that created objects are pushed under.
const BoundClass kTexture = clientClass("tools_ui", "CustomTexture2D");
const BoundClass kUnderLine = clientClass("tools_ui", "UnderLineComponent");

// Integer arguments from index 2 on, then a four-byte colour.
template <size_t N> bool toIntsAndColor(lua_State* L, int (&values)[N], Color4B* color) {
    // Stops at the first integer that fails to convert and leaves the later entries unset; the
    // caller discards them because false comes back. For N = 3 the integers come from indexes 2, 3
    // and 4.
    for (size_t i = 0; i < N; ++i) {
        if (!luaval_to_int32(L, static_cast<int>(i) + 2, &values[i]))
            return false;
    }
    // The colour sits right after the integers, at N + 2: index 5 for the square and circle
    // painters, index 4 for SetData and create.
    return luaval_to_color4b(L, static_cast<int>(N) + 2, color);
}

// A painting method: N integers and a colour, self back.
template <size_t N, class Paint> int paint(lua_State* L, const char* bindingName, Paint paintWith) {
    return bindMethod<CustomTexture2D>(L, kTexture, bindingName,
                                       [L, paintWith](Call& call, CustomTexture2D* texture) {
                                           // The expected count is the N integers plus the colour:
                                           // 4 for SetSquareData and SetCircleData, 3 for SetData.
                                           if (call.count() != static_cast<int>(N) + 1)
                                               return call.wrongCount(static_cast<int>(N) + 1);
                                           // values is only read after toIntsAndColor has filled
                                           // every entry, so it needs no initial value.
                                           int values[N];
                                           Color4B color;
                                           if (!toIntsAndColor(L, values, &color))
                                               return call.invalidArguments();
                                           // paintWith maps the array onto the method's integer
                                           // parameters in order, v[0] first.
                                           paintWith(texture, values, color);
                                           return call.returnSelf();
                                       });
}

int lua_mmorpg_tools_ui_CustomTexture2D_SetSquareData(lua_State* L) {
    return paint<3>(L, __func__, [](CustomTexture2D* texture, const int* v, const Color4B& c) {
        texture->SetSquareData(v[0], v[1], v[2], c);
    });
}

int lua_mmorpg_tools_ui_CustomTexture2D_SetCircleData(lua_State* L) {
    return paint<3>(L, __func__, [](CustomTexture2D* texture, const int* v, const Color4B& c) {
        texture->SetCircleData(v[0], v[1], v[2], c);
    });
}

int lua_mmorpg_tools_ui_CustomTexture2D_ResetData(lua_State* L) {
    return bindMethod<CustomTexture2D>(L, kTexture, __func__, [L](Call& call, auto* texture) {
        if (call.count() != 1)
            return call.wrongCount(1);
        Color4B color;
        if (!luaval_to_color4b(L, 2, &color))
            return call.invalidArguments();
        texture->ResetData(color);
        return call.returnSelf();
    });
}

int lua_mmorpg_tools_ui_CustomTexture2D_UpdateTexture(lua_State* L) {
    return bindMethod<CustomTexture2D>(L, kTexture, __func__, [](Call& call, auto* texture) {
        if (call.count() != 0)
            return call.wrongCount(0);
        texture->UpdateTexture();
        return call.returnSelf();
    });
}

int lua_mmorpg_tools_ui_CustomTexture2D_SetData(lua_State* L) {
    return paint<2>(L, __func__, [](CustomTexture2D* texture, const int* v, const Color4B& c) {
        texture->SetData(v[0], v[1], c);
    });
}

int lua_mmorpg_tools_ui_CustomTexture2D_create(lua_State* L) {
    return bind(L, kTexture, __func__, [L](Call& call) {
        if (call.count() != 3)
            return call.wrongStaticCount(3);
        // The two size values come from indexes 2 and 3 and the colour from index 4, the same
        // layout as a painting method with N = 2.
        int size[2];
        Color4B color;
        if (!toIntsAndColor(L, size, &color))
            return call.invalidArguments();
        // The new texture is pushed under kTexture's Lua name, so the methods registered below
        // apply to it.
        return call.returnObject(CustomTexture2D::create(size[0], size[1], color),
                                 kTexture.luaName());
    });
}

int lua_mmorpg_tools_ui_UnderLineComponent_init(lua_State* L) {
    return bindMethod<UnderLineComponent>(L, kUnderLine, __func__, [](Call& call, auto* line) {
        if (call.count() != 0)
            return call.wrongCount(0);
        // The boolean from init is handed straight back to Lua.
        return call.returnBoolean(line->init());
    });
}

int lua_mmorpg_tools_ui_UnderLineComponent_attachToNode(lua_State* L) {
    return bindMethod<UnderLineComponent>(L, kUnderLine, __func__, [L](Call& call, auto* line) {
        // Every failure reads as a wrong count here.
        const int count = call.count();
        cocos2d::Node* node = nullptr;
        Color3B color;
        // A second argument that is not a cc.Node fails the conversion. The colour is only
        // converted when two arguments are given, so with one argument a third stack value is
        // never looked at.
        if ((count != 1 && count != 2) || !luaval_to_object(L, 2, "cc.Node", &node) ||
            (count == 2 && !luaval_to_color3b(L, 3, &color)))
            return call.wrongCount(1);
        // With one argument the overload without a colour is called, so no colour value reaches
        // the component.
        if (count == 1)
            line->attachToNode(node);
        else
            line->attachToNode(node, color);
        return call.returnSelf();
    });
}

int lua_mmorpg_tools_ui_UnderLineComponent_create(lua_State* L) {
    return bind(L, kUnderLine, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongStaticCount(0);
        return call.returnObject(UnderLineComponent::create(), kUnderLine.luaName());
    });
}

} // namespace

int lua_register_CustomTexture2D(lua_State* L) {
    // create is the only static entry and is called on the class; every other entry is called on a
    // texture instance.
    registerClass<CustomTexture2D>(
        L, kTexture, "cc.Texture2D",
        {{"SetSquareData", lua_mmorpg_tools_ui_CustomTexture2D_SetSquareData},
         {"SetCircleData", lua_mmorpg_tools_ui_CustomTexture2D_SetCircleData},
         {"ResetData", lua_mmorpg_tools_ui_CustomTexture2D_ResetData},
         {"UpdateTexture", lua_mmorpg_tools_ui_CustomTexture2D_UpdateTexture},
         {"SetData", lua_mmorpg_tools_ui_CustomTexture2D_SetData},
         {"create", lua_mmorpg_tools_ui_CustomTexture2D_create, MethodKind::Static}});
    return 1;
}

int lua_register_UnderLineComponent(lua_State* L) {
    // UnderLineComponent takes cc.DrawNode as its base; as with the texture, create is the one
    // static entry.
    registerClass<UnderLineComponent>(
        L, kUnderLine, "cc.DrawNode",
        {{"init", lua_mmorpg_tools_ui_UnderLineComponent_init},
         {"attachToNode", lua_mmorpg_tools_ui_UnderLineComponent_attachToNode},
         {"create", lua_mmorpg_tools_ui_UnderLineComponent_create, MethodKind::Static}});
    return 1;
}
