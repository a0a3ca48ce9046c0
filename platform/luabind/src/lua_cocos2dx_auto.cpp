/*
 * Builds the cc module of cocos2d bindings: base engine classes, the director, the GL view, the
 * scheduler and file utilities, with actions, nodes, textures, sprite frames and events registered
 * from their own files. Each binding checks its argument count against the engine call, converts
 * arguments from index 2, and answers through a Reply. Setters return the object itself, and
 * getters push a value or an object. After both modules close, the hooks added for Cocos2dx run on
 * the state, so other code can add to the module.
 */
#include "lua_cocos2dx_auto.hpp"

#include "LuaRegistrationHooks.h"
#include "cocos2d.h"
#include "engine_binding.h"
#include "lua_cocos2dx_actions.h"
#include "lua_cocos2dx_events.h"
#include "lua_cocos2dx_nodes.h"
#include "lua_cocos2dx_spriteframes.h"
#include "lua_cocos2dx_textures.h"

#include <cmath>

using namespace cocos2d;
using namespace luabinding;
using engine_binding::engineClass;

namespace {

const BoundClass kRef = engineClass("Ref");
const BoundClass kScene = engineClass("Scene");
const BoundClass kDirector = engineClass("Director");
const BoundClass kFileUtils = engineClass("FileUtils");
const BoundClass kGLView = engineClass("GLView");
const BoundClass kScheduler = engineClass("Scheduler");

// A text result as a Lua string of its exact length.
Reply returnText(Call& call, const std::string& text) {
    // lua_pushlstring takes the length, so text with zero bytes inside reaches Lua whole rather
    // than cut at the first zero byte.
    lua_pushlstring(call.state(), text.data(), text.size());
    return call.returnValues(1);
}

// ---- cc.Ref

int lua_cocos2dx_Ref_retain(lua_State* L) {
    return bind(L, kRef, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        call.object<Ref>()->retain();
        return call.returnSelf();
    });
}

int lua_cocos2dx_Ref_release(lua_State* L) {
    return bind(L, kRef, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        call.object<Ref>()->release();
        // Returns nothing rather than the object, which this release may have freed.
        return call.returnNothing();
    });
}

int lua_cocos2dx_Ref_getReferenceCount(lua_State* L) {
    return bind(L, kRef, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnNumber(call.object<Ref>()->getReferenceCount());
    });
}

// ---- cc.Scene

int lua_cocos2dx_Scene_create(lua_State* L) {
    return bind(L, kScene, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongStaticCount(0);
        return call.returnObject(Scene::create(), "cc.Scene");
    });
}

// ---- cc.Scheduler

int lua_cocos2dx_Scheduler_setTimeScale(lua_State* L) {
    return bind(L, kScheduler, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        float timeScale = 0;
        // Any number that luaval_to_number accepts is passed on; no range is checked here.
        if (!luaval_to_number(L, 2, &timeScale))
            return call.invalidArguments();
        call.object<Scheduler>()->setTimeScale(timeScale);
        return call.returnSelf();
    });
}

int lua_cocos2dx_Scheduler_getTimeScale(lua_State* L) {
    return bind(L, kScheduler, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnNumber(call.object<Scheduler>()->getTimeScale());
    });
}

// ---- cc.Director

int lua_cocos2dx_Director_getInstance(lua_State* L) {
    // Static: no arguments after index 1, and the singleton is pushed as cc.Director.
    return bind(L, kDirector, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongStaticCount(0);
        return call.returnObject(Director::getInstance(), "cc.Director");
    });
}

int lua_cocos2dx_Director_getScheduler(lua_State* L) {
    return bind(L, kDirector, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnObject(call.object<Director>()->getScheduler(), "cc.Scheduler");
    });
}

int lua_cocos2dx_Director_getRunningScene(lua_State* L) {
    return bind(L, kDirector, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnObject(call.object<Director>()->getRunningScene(), "cc.Scene");
    });
}

// The one scene argument of a Director method, handed to op; the object itself is returned.
Reply withScene(Call& call, void (Director::*op)(Scene*)) {
    // Shared by runWithScene and replaceScene: the count is checked first, then the scene at index
    // 2, and only then is op called on the director at index 1.
    if (call.count() != 1)
        return call.wrongCount(1);
    Scene* scene = nullptr;
    if (!luaval_to_object<Scene>(call.state(), 2, "cc.Scene", &scene))
        return call.invalidArguments();
    (call.object<Director>()->*op)(scene);
    return call.returnSelf();
}

int lua_cocos2dx_Director_runWithScene(lua_State* L) {
    // The member pointer picks which Director method withScene calls.
    return bind(L, kDirector, __func__,
                [](Call& call) { return withScene(call, &Director::runWithScene); });
}

int lua_cocos2dx_Director_replaceScene(lua_State* L) {
    return bind(L, kDirector, __func__,
                [](Call& call) { return withScene(call, &Director::replaceScene); });
}

int lua_cocos2dx_Director_getWinSize(lua_State* L) {
    return bind(L, kDirector, __func__, [L](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        // size_to_luaval pushes a single value for the Size, hence returnValues(1).
        size_to_luaval(L, call.object<Director>()->getWinSize());
        return call.returnValues(1);
    });
}

int lua_cocos2dx_Director_getOpenGLView(lua_State* L) {
    return bind(L, kDirector, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnObject(call.object<Director>()->getOpenGLView(), "cc.GLView");
    });
}

int lua_cocos2dx_Director_getVisibleSize(lua_State* L) {
    return bind(L, kDirector, __func__, [L](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        size_to_luaval(L, call.object<Director>()->getVisibleSize());
        return call.returnValues(1);
    });
}

int lua_cocos2dx_Director_getTextureCache(lua_State* L) {
    return bind(L, kDirector, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnObject(call.object<Director>()->getTextureCache(), "cc.TextureCache");
    });
}

int lua_cocos2dx_Director_purgeCachedData(lua_State* L) {
    return bind(L, kDirector, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        call.object<Director>()->purgeCachedData();
        return call.returnSelf();
    });
}

// ---- cc.GLView

// setDesignResolutionSize(width, height, policy), policy a number of ResolutionPolicy.
int lua_cocos2dx_GLView_setDesignResolutionSize(lua_State* L) {
    return bind(L, kGLView, __func__, [L](Call& call) {
        if (call.count() != 3)
            return call.wrongCount(3);
        float width = 0.0f;
        float height = 0.0f;
        int policy = 0;
        // policy must lie from 0 up to, but not including, ResolutionPolicy::UNKNOWN, so negative
        // values and UNKNOWN itself are rejected before the cast; width and height get no check
        // here.
        if (!luaval_to_number(L, 2, &width) || !luaval_to_number(L, 3, &height) ||
            !luaval_to_int32(L, 4, &policy) || policy < 0 ||
            policy >= static_cast<int>(ResolutionPolicy::UNKNOWN))
            return call.invalidArguments();
        call.object<GLView>()->setDesignResolutionSize(width, height,
                                                       static_cast<ResolutionPolicy>(policy));
        return call.returnSelf();
    });
}

int lua_cocos2dx_GLView_getDesignResolutionSize(lua_State* L) {
    return bind(L, kGLView, __func__, [L](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        size_to_luaval(L, call.object<GLView>()->getDesignResolutionSize());
        return call.returnValues(1);
    });
}

int lua_cocos2dx_GLView_setFrameSize(lua_State* L) {
    return bind(L, kGLView, __func__, [L](Call& call) {
        if (call.count() != 2)
            return call.wrongCount(2);
        float width = 0.0f;
        float height = 0.0f;
        // Sizes that are no positive finite float (NaN, infinities, past the float range) have
        // no frame: the view could size neither its framebuffer nor its viewport by them.
        if (!luaval_to_number(L, 2, &width) || !luaval_to_number(L, 3, &height) ||
            !(width > 0.0f && std::isfinite(width)) || !(height > 0.0f && std::isfinite(height)))
            return call.invalidArguments();
        // Reached only when both sizes are positive and finite, e.g. 960 by 640. A size of 0, -1
        // or inf fails the check above, and so does NaN, because NaN > 0 is false.
        call.object<GLView>()->setFrameSize(width, height);
        return call.returnSelf();
    });
}

int lua_cocos2dx_GLView_getFrameSize(lua_State* L) {
    return bind(L, kGLView, __func__, [L](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        size_to_luaval(L, call.object<GLView>()->getFrameSize());
        return call.returnValues(1);
    });
}

int lua_cocos2dx_GLView_setViewName(lua_State* L) {
    return bind(L, kGLView, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        std::string name;
        if (!luaval_to_std_string(L, 2, &name))
            return call.invalidArguments();
        // Reached only when luaval_to_std_string accepted index 2; otherwise the view name is left
        // unchanged.
        call.object<GLView>()->setViewName(name);
        return call.returnSelf();
    });
}

int lua_cocos2dx_GLView_getViewName(lua_State* L) {
    return bind(L, kGLView, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return returnText(call, call.object<GLView>()->getViewName());
    });
}

// ---- cc.FileUtils

int lua_cocos2dx_FileUtils_getInstance(lua_State* L) {
    return bind(L, kFileUtils, __func__, [L](Call& call) {
        if (call.count() != 0)
            return call.wrongStaticCount(0);
        // The instance is pushed straight as a cc.FileUtils usertype and returned as one value.
        tolua_pushusertype(L, FileUtils::getInstance(), "cc.FileUtils");
        return call.returnValues(1);
    });
}

// A FileUtils method of one file name; query pushes its result.
template <class Query> Reply withFileName(Call& call, Query query) {
    // Shared by the FileUtils methods that take one file name: the count must be 1 and index 2 a
    // string. query receives the instance at index 1 and the name, and builds the reply.
    if (call.count() != 1)
        return call.wrongCount(1);
    // lua_isstring is also true for numbers, so a number is taken as its string form by
    // lua_tostring.
    if (!lua_isstring(call.state(), 2))
        return call.invalidArguments();
    // The name points into the Lua string at index 2, which stays on the stack for as long as
    // query runs.
    return query(call.object<FileUtils>(), lua_tostring(call.state(), 2));
}

int lua_cocos2dx_FileUtils_isFileExist(lua_State* L) {
    return bind(L, kFileUtils, __func__, [](Call& call) {
        // The inner lambda captures call by reference; it runs inside withFileName, while call is
        // still alive.
        return withFileName(call, [&](FileUtils* files, const char* name) {
            return call.returnBoolean(files->isFileExist(name));
        });
    });
}

int lua_cocos2dx_FileUtils_getStringFromFile(lua_State* L) {
    return bind(L, kFileUtils, __func__, [](Call& call) {
        return withFileName(call, [&](FileUtils* files, const char* name) {
            return returnText(call, files->getStringFromFile(name));
        });
    });
}

// The file's bytes as a Lua string of their exact length, or nil when there are none.
int lua_cocos2dx_FileUtils_getDataFromFile(lua_State* L) {
    return bind(L, kFileUtils, __func__, [](Call& call) {
        return withFileName(call, [&](FileUtils* files, const char* name) {
            // lua_pushlstring copies the bytes into Lua, so data can be destroyed when the lambda
            // returns.
            const Data data = files->getDataFromFile(name);
            if (data.isNull())
                lua_pushnil(call.state());
            else
                lua_pushlstring(call.state(), reinterpret_cast<const char*>(data.getBytes()),
                                static_cast<size_t>(data.getSize()));
            return call.returnValues(1);
        });
    });
}

int lua_cocos2dx_FileUtils_fullPathForFilename(lua_State* L) {
    return bind(L, kFileUtils, __func__, [](Call& call) {
        return withFileName(call, [&](FileUtils* files, const char* name) {
            return returnText(call, files->fullPathForFilename(name));
        });
    });
}

int lua_cocos2dx_FileUtils_getWritablePath(lua_State* L) {
    return bind(L, kFileUtils, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return returnText(call, call.object<FileUtils>()->getWritablePath());
    });
}

} // namespace

int register_all_cocos2dx(lua_State* L) {
    // After tolua_open readies the state, the global module opens and a cc module opens inside it;
    // every registration below fills cc.
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "cc", 0);
    tolua_beginmodule(L, "cc");

    // Ref is the root class: it is registered with no base, before any class that names cc.Ref.
    registerClass<Ref>(L, kRef, "",
                       {{"retain", lua_cocos2dx_Ref_retain},
                        {"release", lua_cocos2dx_Ref_release},
                        {"getReferenceCount", lua_cocos2dx_Ref_getReferenceCount}});
    register_cocos2dx_nodes(L);
    // Scene is registered after register_cocos2dx_nodes, with cc.Node as its base.
    registerClass<Scene>(L, kScene, "cc.Node",
                         {{"create", lua_cocos2dx_Scene_create, MethodKind::Static}});
    register_cocos2dx_textures(L);
    // FontAtlas has no methods bound; it is registered only so its usertype exists with cc.Ref as
    // base.
    registerClass<FontAtlas>(L, engineClass("FontAtlas"), "cc.Ref", {});
    register_cocos2dx_actions(L);
    register_cocos2dx_spriteframes(L);
    registerClass<GLView>(L, kGLView, "cc.Ref",
                          {{"setDesignResolutionSize", lua_cocos2dx_GLView_setDesignResolutionSize},
                           {"getDesignResolutionSize", lua_cocos2dx_GLView_getDesignResolutionSize},
                           {"setFrameSize", lua_cocos2dx_GLView_setFrameSize},
                           {"getFrameSize", lua_cocos2dx_GLView_getFrameSize},
                           {"setViewName", lua_cocos2dx_GLView_setViewName},
                           {"getViewName", lua_cocos2dx_GLView_getViewName}});
    // GLViewImpl has no methods of its own and reaches GLView's methods through its base,
    // registered just above.
    registerClass<GLViewImpl>(L, engineClass("GLViewImpl"), "cc.GLView", {});
    registerClass<Scheduler>(L, kScheduler, "cc.Ref",
                             {{"setTimeScale", lua_cocos2dx_Scheduler_setTimeScale},
                              {"getTimeScale", lua_cocos2dx_Scheduler_getTimeScale}});
    registerClass<Director>(L, kDirector, "cc.Ref",
                            {{"getInstance", lua_cocos2dx_Director_getInstance, MethodKind::Static},
                             {"getScheduler", lua_cocos2dx_Director_getScheduler},
                             {"getRunningScene", lua_cocos2dx_Director_getRunningScene},
                             {"runWithScene", lua_cocos2dx_Director_runWithScene},
                             {"replaceScene", lua_cocos2dx_Director_replaceScene},
                             {"getWinSize", lua_cocos2dx_Director_getWinSize},
                             {"getVisibleSize", lua_cocos2dx_Director_getVisibleSize},
                             {"getTextureCache", lua_cocos2dx_Director_getTextureCache},
                             {"purgeCachedData", lua_cocos2dx_Director_purgeCachedData},
                             {"getOpenGLView", lua_cocos2dx_Director_getOpenGLView}});
    // FileUtils, like Ref, is registered with no base; only getInstance is static.
    registerClass<FileUtils>(
        L, kFileUtils, "",
        {{"getInstance", lua_cocos2dx_FileUtils_getInstance, MethodKind::Static},
         {"isFileExist", lua_cocos2dx_FileUtils_isFileExist},
         {"getStringFromFile", lua_cocos2dx_FileUtils_getStringFromFile},
         {"getDataFromFile", lua_cocos2dx_FileUtils_getDataFromFile},
         {"getWritablePath", lua_cocos2dx_FileUtils_getWritablePath},
         {"fullPathForFilename", lua_cocos2dx_FileUtils_fullPathForFilename}});

    // Events are registered last, after every class above.
    register_cocos2dx_events(L);

    // The first call closes cc and the second closes the global module, matching the two
    // beginmodule calls.
    tolua_endmodule(L);
    tolua_endmodule(L);
    // Hooks run only after both modules are closed, and runLuaRegistrations restores the stack
    // after each one.
    runLuaRegistrations(LuaRegistrationHook::Cocos2dx, L);
    return 1;
}
