/*
 * Extends the Lua bindings of existing cocos2d classes and adds an ActionShake class. Each
 * function passes a lambda to bind, which supplies the argument count, the receiver and the reply
 * helpers. The register functions attach them: ActionShake goes in as a new class inside the cc
 * module, and the rest go in as extra methods on classes looked up by Lua name.
 * install_cocos2dx_lua_additions hooks each register function to a registration stage, so the
 * additions are made when that stage of the binding setup runs.
 */
#include "lua_cocos2dx_additions.h"

#include "CCLuaEngine.h"
#include "LuaBinding.h"
#include "LuaRegistrationHooks.h"
#include "cocos2d.h"
#include "lua_cocos2dx_additions_modules.h"
#include "ui/UIRichText.h"

using namespace cocos2d;
using namespace luabinding;

namespace {

// The first name is the Lua class name that luaName returns and that addMethods uses to find the
// class.
const BoundClass kRef("cc.Ref", "Ref", "lua_cocos2dx_Ref_");
const BoundClass kFileUtils("cc.FileUtils", "FileUtils", "lua_cocos2dx_FileUtils_");

// With arguments it does nothing. An object that the pool already releases as often as it is
// referenced is left alone: one more release would free it twice.
int lua_cocos2dx_Ref_autorelease(lua_State* L) {
    return bind(L, kRef, __func__, [](Call& call) {
        Ref* object = call.object<Ref>();
        if (call.count() != 0 || object == nullptr)
            return call.returnNothing();
        // count(object) is how many times the current pool holds the object. An object referenced
        // twice and pooled once is autoreleased. One referenced once and already pooled once is
        // refused.
        if (PoolManager::getInstance()->getCurrentPool()->count(object) >=
            object->getReferenceCount()) {
            log("cc.Ref:autorelease: the object is already autoreleased as often as it is "
                "referenced");
            return call.returnNothing();
        }
        object->autorelease();
        return call.returnNothing();
    });
}

// The file's bytes with their exact length, or nil.
int lua_cocos2dx_FileUtils_getDataFromFileEx(lua_State* L) {
    return bind(L, kFileUtils, __func__, [L](Call& call) {
        std::string name;
        // A missing, extra or non-string argument gives the plain count message in every case.
        if (call.count() != 1 || !luaval_to_std_string(L, 2, &name))
            return call.wrongCount(1, CountMessage::Plain);
        const Data data = call.object<FileUtils>()->getDataFromFileEx(name);
        // The length is passed on, so zero bytes inside the file survive.
        if (data.isNull())
            lua_pushnil(L);
        else
            lua_pushlstring(L, reinterpret_cast<const char*>(data.getBytes()),
                            static_cast<size_t>(data.getSize()));
        return call.returnValues(1);
    });
}

const BoundClass kRichText("ccui.RichText", "RichText", "lua_cocos2dx_ui_RichText_");

int lua_cocos2dx_ui_RichText_setBackgroundColor(lua_State* L) {
    return bind(L, kRichText, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        Color3B color;
        // A value that does not convert to a colour gives the invalid-arguments error.
        if (!luaval_to_color3b(L, 2, &color))
            return call.invalidArguments();
        call.object<ui::RichText>()->setBackgroundColor(color);
        return call.returnSelf();
    });
}

int lua_cocos2dx_ui_RichText_setBackgroundColorEnable(lua_State* L) {
    return bind(L, kRichText, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        bool enable = false;
        if (!luaval_to_boolean(L, 2, &enable))
            return call.invalidArguments();
        call.object<ui::RichText>()->setBackgroundColorEnable(enable);
        return call.returnSelf();
    });
}

const BoundClass kActionShake("cc.ActionShake", "ActionShake", "lua_cocos2dx_ActionShake_");
const BoundClass kGLView("cc.GLView", "GLView", "lua_cocos2dx_GLView_");

int lua_cocos2dx_ActionShake_constructor(lua_State* L) {
    return bind(L, kActionShake, __func__, [L](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        // new plus autorelease leaves the object to the pool unless Lua or the engine retains it.
        auto* action = new ActionShake();
        action->autorelease();
        // The object is pushed through the engine's toluafix path, using its _ID and _luaID rather
        // than returnObject.
        toluafix_pushusertype_ccobject(L, static_cast<int>(action->_ID), &action->_luaID, action,
                                       kActionShake.luaName());
        return call.returnValues(1);
    });
}

// The duration and one strength for both axes, or one strength per axis.
int lua_cocos2dx_ActionShake_create(lua_State* L) {
    return bind(L, kActionShake, __func__, [L](Call& call) {
        const int count = call.count();
        // The count error names 3, although 2 is also accepted.
        if (count != 2 && count != 3)
            return call.wrongStaticCount(3);
        float numbers[3] = {};
        // Arguments are converted in order into numbers[0] to numbers[count-1]. With two arguments
        // numbers[2] stays 0 and is unused, so create(0.5, 4) shakes for 0.5 with strength 4 on
        // both axes.
        for (int i = 0; i < count; ++i) {
            if (!luaval_to_number(L, i + 2, &numbers[i]))
                return call.invalidArguments();
        }
        ActionShake* action = count == 2 ? ActionShake::create(numbers[0], numbers[1])
                                         : ActionShake::create(numbers[0], numbers[1], numbers[2]);
        return call.returnObject(action, kActionShake.luaName());
    });
}

int lua_cocos2dx_ActionShake_initWithDuration(lua_State* L) {
    return bind(L, kActionShake, __func__, [L](Call& call) {
        if (call.count() != 3)
            return call.wrongCount(3);
        float duration = 0;
        float strengthX = 0;
        float strengthY = 0;
        if (!luaval_to_number(L, 2, &duration) || !luaval_to_number(L, 3, &strengthX) ||
            !luaval_to_number(L, 4, &strengthY))
            return call.invalidArguments();
        // The init result goes back to Lua as a boolean.
        return call.returnBoolean(
            call.object<ActionShake>()->initWithDuration(duration, strengthX, strengthY));
    });
}

// Arguments are not looked at.
int lua_cocos2dx_GLView_setFullscreen(lua_State* L) {
    return bind(L, kGLView, __func__, [](Call& call) {
        call.object<GLView>()->setFullscreen();
        return call.returnSelf();
    });
}

int lua_cocos2dx_GLView_setViewNameAsAppName(lua_State* L) {
    return bind(L, kGLView, __func__, [](Call& call) {
        call.object<GLView>()->setViewNameAsAppName();
        return call.returnSelf();
    });
}

const BoundClass kAnimate("cc.Animate", "Animate", "lua_cocos2dx_Animate_");
const BoundClass kSpriteFrameCache("cc.SpriteFrameCache", "SpriteFrameCache",
                                   "lua_cocos2dx_SpriteFrameCache_");

// Arguments are not looked at.
int lua_cocos2dx_Animate_syncInfo(lua_State* L) {
    return bind(L, kAnimate, __func__, [](Call& call) {
        // syncInfo always gets the fixed arguments true and false.
        call.object<Animate>()->syncInfo(true, false);
        return call.returnSelf();
    });
}

// The cache calls the completion from a later frame, never inside this call; the handler runs
// once in the state current then and is released.
int lua_cocos2dx_SpriteFrameCache_addSpriteFramesWithFileAsync(lua_State* L) {
    return bind(L, kSpriteFrameCache, __func__, [L](Call& call) {
        std::string sheet;
        std::string texture;
        if (call.count() != 3 || !luaval_to_std_string(L, 2, &sheet) ||
            !luaval_to_std_string(L, 3, &texture))
            return call.wrongCount(3);
        // The third argument, at stack index 4, is stored as a handler id. Only the sheet and the
        // texture are type-checked.
        const int handler = toluafix_ref_function(L, 4, 0);
        call.object<SpriteFrameCache>()->addSpriteFramesWithFileAsync(
            sheet, texture, [handler](Texture2D* loaded, bool ok) {
                LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
                // The handler receives two arguments: the loaded texture or nil, then the success
                // flag.
                if (loaded != nullptr)
                    stack->pushObject(loaded, "cc.Texture2D");
                else
                    stack->pushNil();
                stack->pushBoolean(ok);
                stack->executeFunctionByHandler(handler, 2);
                // Removing the handler after the call drops the reference taken above, so it fires
                // only once.
                LuaEngine::getInstance()->removeScriptHandler(handler);
            });
        return call.returnSelf();
    });
}

int lua_cocos2dx_SpriteFrameCache_addSpriteFramesWithTextureExt(lua_State* L) {
    return bind(L, kSpriteFrameCache, __func__, [L](Call& call) {
        std::string sheet;
        Texture2D* texture = nullptr;
        // A texture that is not a cc.Texture2D gives the count error, not invalid arguments.
        if (call.count() != 2 || !luaval_to_std_string(L, 2, &sheet) ||
            !luaval_to_object<Texture2D>(L, 3, "cc.Texture2D", &texture))
            return call.wrongCount(2);
        return call.returnBoolean(
            call.object<SpriteFrameCache>()->addSpriteFramesWithTextureExt(sheet, texture));
    });
}

} // namespace

int register_cocos2dx_additions(lua_State* L) {
    // The global module is opened, then cc inside it, so ActionShake is registered as
    // cc.ActionShake with cc.ActionInterval as its base. The two endmodule calls close them in
    // reverse order.
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "cc", 0);
    tolua_beginmodule(L, "cc");
    registerClass<ActionShake>(L, kActionShake, "cc.ActionInterval",
                               {{"new", lua_cocos2dx_ActionShake_constructor, MethodKind::Static},
                                {"initWithDuration", lua_cocos2dx_ActionShake_initWithDuration},
                                {"create", lua_cocos2dx_ActionShake_create, MethodKind::Static}});
    tolua_endmodule(L);
    tolua_endmodule(L);
    // These additions run after both modules are closed, and they find their classes by full Lua
    // name.
    addMethods(L, kRef.luaName(), {{"autorelease", lua_cocos2dx_Ref_autorelease}});
    addMethods(L, kAnimate.luaName(), {{"syncInfo", lua_cocos2dx_Animate_syncInfo}});
    addMethods(L, kSpriteFrameCache.luaName(),
               {{"addSpriteFramesWithFileAsync",
                 lua_cocos2dx_SpriteFrameCache_addSpriteFramesWithFileAsync},
                {"addSpriteFramesWithTextureExt",
                 lua_cocos2dx_SpriteFrameCache_addSpriteFramesWithTextureExt}});
    addMethods(L, kGLView.luaName(),
               {{"setViewNameAsAppName", lua_cocos2dx_GLView_setViewNameAsAppName},
                {"setFullscreen", lua_cocos2dx_GLView_setFullscreen}});
    return 0;
}

int register_cocos2dx_manual_additions(lua_State* L) {
    addMethods(L, kFileUtils.luaName(),
               {{"getDataFromFileEx", lua_cocos2dx_FileUtils_getDataFromFileEx}});
    return 0;
}

int register_ui_additions(lua_State* L) {
    addMethods(L, kRichText.luaName(),
               {{"setBackgroundColor", lua_cocos2dx_ui_RichText_setBackgroundColor},
                {"setBackgroundColorEnable", lua_cocos2dx_ui_RichText_setBackgroundColorEnable}});
    // The custom view registration also runs at the UI stage.
    register_custom_view(L);
    return 0;
}

void install_cocos2dx_lua_additions() {
    // Each function is queued for its stage rather than run now. The extension stage uses a
    // register function from the modules header.
    addLuaRegistration(LuaRegistrationHook::Cocos2dx, register_cocos2dx_additions);
    addLuaRegistration(LuaRegistrationHook::Cocos2dxManual, register_cocos2dx_manual_additions);
    addLuaRegistration(LuaRegistrationHook::Ui, register_ui_additions);
    addLuaRegistration(LuaRegistrationHook::Extension, register_assets_manager_ex_additions);
}
