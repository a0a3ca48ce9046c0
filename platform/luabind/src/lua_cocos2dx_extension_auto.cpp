/*
 * Exposes the asset updater classes to Lua: the manifest, the updater, its progress event and the
 * event listener. Most wrappers are built from two templates: getter for reads without arguments
 * and action for calls without arguments that return the object itself. Both route through bind,
 * so the count check and the object lookup happen in one place. Only the listener's create takes
 * arguments: it holds a reference to a Lua function and calls it with each event.
 * register_all_cocos2dx_extension opens the global and "cc" modules and registers the four
 * usertypes there.
 */
#include "lua_cocos2dx_extension_auto.hpp"

#include "CCLuaEngine.h"
#include "LuaBinding.h"
#include "LuaScriptHandlerMgr.h"
#include "cocos-ext.h"

using namespace cocos2d;
using namespace cocos2d::extension;
using namespace luabinding;

namespace {

// A class of the extension module: usertype "cc.<name>", binding names
// "lua_cocos2dx_extension_<name>_<method>".
BoundClass extensionClass(const char* name) {
    // The third string matches the start of each binding function's name below, such as
    // lua_cocos2dx_extension_Manifest_getVersion, which each wrapper passes to bind as __func__.
    return BoundClass(std::string("cc.") + name, name,
                      std::string("lua_cocos2dx_extension_") + name + "_");
}

// kEvent and kListener are the Lua names used both to push events into scripts and to register the
// event and listener usertypes.
const BoundClass kManifest = extensionClass("Manifest");
const BoundClass kAssetsManagerEx = extensionClass("AssetsManagerEx");
const BoundClass kEvent = extensionClass("EventAssetsManagerEx");
const BoundClass kListener = extensionClass("EventListenerAssetsManagerEx");

Reply pushText(Call& call, const std::string& text) {
    // The explicit size keeps the whole std::string, including any embedded zero bytes, and one
    // pushed value is reported as the result.
    lua_pushlstring(call.state(), text.data(), text.size());
    return call.returnValues(1);
}

// A getter without arguments: get(object) pushes its value and gives the reply.
template <class T, class Get>
int getter(lua_State* L, const BoundClass& c, const char* name, Get get) {
    // Any argument count other than zero is rejected before the object is fetched. The get
    // callback then both pushes the value and builds the reply, so a getter can return a number, a
    // boolean, text or an object.
    return bind(L, c, name, [&get](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return get(call, call.object<T>());
    });
}

// ---- cc.Manifest

int lua_cocos2dx_extension_Manifest_getManifestFileUrl(lua_State* L) {
    return getter<Manifest>(L, kManifest, __func__, [](Call& call, Manifest* manifest) {
        return pushText(call, manifest->getManifestFileUrl());
    });
}

int lua_cocos2dx_extension_Manifest_isVersionLoaded(lua_State* L) {
    return getter<Manifest>(L, kManifest, __func__, [](Call& call, Manifest* manifest) {
        return call.returnBoolean(manifest->isVersionLoaded());
    });
}

int lua_cocos2dx_extension_Manifest_isLoaded(lua_State* L) {
    return getter<Manifest>(L, kManifest, __func__, [](Call& call, Manifest* manifest) {
        return call.returnBoolean(manifest->isLoaded());
    });
}

int lua_cocos2dx_extension_Manifest_getPackageUrl(lua_State* L) {
    return getter<Manifest>(L, kManifest, __func__, [](Call& call, Manifest* manifest) {
        return pushText(call, manifest->getPackageUrl());
    });
}

int lua_cocos2dx_extension_Manifest_getVersion(lua_State* L) {
    return getter<Manifest>(L, kManifest, __func__, [](Call& call, Manifest* manifest) {
        return pushText(call, manifest->getVersion());
    });
}

int lua_cocos2dx_extension_Manifest_getVersionFileUrl(lua_State* L) {
    return getter<Manifest>(L, kManifest, __func__, [](Call& call, Manifest* manifest) {
        return pushText(call, manifest->getVersionFileUrl());
    });
}

int lua_cocos2dx_extension_Manifest_getSearchPaths(lua_State* L) {
    return getter<Manifest>(L, kManifest, __func__, [L](Call& call, Manifest* manifest) {
        // Builds a 1-based array table: the paths {"a", "b"} become t[1] = "a" and t[2] = "b", and
        // an empty list gives an empty table; lua_rawseti at -2 stores into the table under each
        // pushed string.
        lua_newtable(L);
        int index = 0;
        for (const std::string& path : manifest->getSearchPaths()) {
            lua_pushlstring(L, path.data(), path.size());
            lua_rawseti(L, -2, ++index);
        }
        return call.returnValues(1);
    });
}

// ---- cc.AssetsManagerEx (the stock methods; construction and the build's additions are
// registered by the extension module's hook)

// A method without arguments or result.
template <class Op> int action(lua_State* L, const char* name, Op op) {
    // Returns the updater itself, so scripts can chain calls such as
    // manager:checkUpdate():update().
    return bind(L, kAssetsManagerEx, name, [&op](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        op(call.object<AssetsManagerEx>());
        return call.returnSelf();
    });
}

int lua_cocos2dx_extension_AssetsManagerEx_checkUpdate(lua_State* L) {
    return action(L, __func__, [](AssetsManagerEx* manager) { manager->checkUpdate(); });
}

int lua_cocos2dx_extension_AssetsManagerEx_update(lua_State* L) {
    return action(L, __func__, [](AssetsManagerEx* manager) { manager->update(); });
}

int lua_cocos2dx_extension_AssetsManagerEx_downloadFailedAssets(lua_State* L) {
    return action(L, __func__, [](AssetsManagerEx* manager) { manager->downloadFailedAssets(); });
}

int lua_cocos2dx_extension_AssetsManagerEx_getState(lua_State* L) {
    return getter<AssetsManagerEx>(
        L, kAssetsManagerEx, __func__, [](Call& call, AssetsManagerEx* manager) {
            // The state enum is cast to int and reaches Lua as a plain number, so scripts compare
            // against numeric values.
            return call.returnNumber(static_cast<int>(manager->getState()));
        });
}

int lua_cocos2dx_extension_AssetsManagerEx_getStoragePath(lua_State* L) {
    return getter<AssetsManagerEx>(L, kAssetsManagerEx, __func__,
                                   [](Call& call, AssetsManagerEx* manager) {
                                       return pushText(call, manager->getStoragePath());
                                   });
}

int lua_cocos2dx_extension_AssetsManagerEx_getLocalManifest(lua_State* L) {
    return getter<AssetsManagerEx>(
        L, kAssetsManagerEx, __func__, [](Call& call, AssetsManagerEx* manager) {
            // The updater returns a const Manifest, and the cast only lets returnObject push it as
            // a cc.Manifest usertype; the same holds for the remote manifest.
            return call.returnObject(const_cast<Manifest*>(manager->getLocalManifest()),
                                     kManifest.luaName());
        });
}

int lua_cocos2dx_extension_AssetsManagerEx_getRemoteManifest(lua_State* L) {
    return getter<AssetsManagerEx>(
        L, kAssetsManagerEx, __func__, [](Call& call, AssetsManagerEx* manager) {
            return call.returnObject(const_cast<Manifest*>(manager->getRemoteManifest()),
                                     kManifest.luaName());
        });
}

// ---- cc.EventAssetsManagerEx

int lua_cocos2dx_extension_EventAssetsManagerEx_getEventCode(lua_State* L) {
    return getter<EventAssetsManagerEx>(
        L, kEvent, __func__, [](Call& call, EventAssetsManagerEx* event) {
            // Like getState, the event code enum reaches Lua as a plain number.
            return call.returnNumber(static_cast<int>(event->getEventCode()));
        });
}

int lua_cocos2dx_extension_EventAssetsManagerEx_getAssetId(lua_State* L) {
    return getter<EventAssetsManagerEx>(L, kEvent, __func__,
                                        [](Call& call, EventAssetsManagerEx* event) {
                                            return pushText(call, event->getAssetId());
                                        });
}

int lua_cocos2dx_extension_EventAssetsManagerEx_getMessage(lua_State* L) {
    return getter<EventAssetsManagerEx>(L, kEvent, __func__,
                                        [](Call& call, EventAssetsManagerEx* event) {
                                            return pushText(call, event->getMessage());
                                        });
}

int lua_cocos2dx_extension_EventAssetsManagerEx_getCURLECode(lua_State* L) {
    return getter<EventAssetsManagerEx>(L, kEvent, __func__,
                                        [](Call& call, EventAssetsManagerEx* event) {
                                            return call.returnNumber(event->getCURLECode());
                                        });
}

int lua_cocos2dx_extension_EventAssetsManagerEx_getCURLMCode(lua_State* L) {
    return getter<EventAssetsManagerEx>(L, kEvent, __func__,
                                        [](Call& call, EventAssetsManagerEx* event) {
                                            return call.returnNumber(event->getCURLMCode());
                                        });
}

int lua_cocos2dx_extension_EventAssetsManagerEx_getPercent(lua_State* L) {
    return getter<EventAssetsManagerEx>(L, kEvent, __func__,
                                        [](Call& call, EventAssetsManagerEx* event) {
                                            return call.returnNumber(event->getPercent());
                                        });
}

int lua_cocos2dx_extension_EventAssetsManagerEx_getPercentByFile(lua_State* L) {
    return getter<EventAssetsManagerEx>(L, kEvent, __func__,
                                        [](Call& call, EventAssetsManagerEx* event) {
                                            return call.returnNumber(event->getPercentByFile());
                                        });
}

int lua_cocos2dx_extension_EventAssetsManagerEx_getAssetsManagerEx(lua_State* L) {
    return getter<EventAssetsManagerEx>(
        L, kEvent, __func__, [](Call& call, EventAssetsManagerEx* event) {
            // Pushed as cc.AssetsManagerEx, so a handler can reach the updater that sent the
            // event.
            return call.returnObject(event->getAssetsManagerEx(), kAssetsManagerEx.luaName());
        });
}

// ---- cc.EventListenerAssetsManagerEx

// create(updater, function): the function receives each event; its id goes with the listener.
int lua_cocos2dx_extension_EventListenerAssetsManagerEx_create(lua_State* L) {
    return bind(L, kListener, __func__, [L](Call& call) {
        // The static form of the count error is used because create is registered as
        // MethodKind::Static; the updater and the function are read from indices 2 and 3.
        if (call.count() != 2)
            return call.wrongStaticCount(2);
        AssetsManagerEx* manager = nullptr;
        tolua_Error err;
        // A nil updater or a non-function second argument rejects the call before any function
        // reference is taken.
        if (!luaval_to_object<AssetsManagerEx>(L, 2, kAssetsManagerEx.luaName(), &manager) ||
            manager == nullptr || !toluafix_isfunction(L, 3, "LUA_FUNCTION", 0, &err))
            return call.invalidArguments();
        // Holds a reference to the Lua function and returns its integer id; the listener's
        // callback and the handler manager both use this id.
        const int handler = toluafix_ref_function(L, 3, 0);
        auto* listener =
            EventListenerAssetsManagerEx::create(manager, [handler](EventAssetsManagerEx* event) {
                LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
                stack->pushObject(event, kEvent.luaName());
                stack->executeFunctionByHandler(handler, 1);
            });
        // Records the handler id against the new listener in the script handler manager.
        ScriptHandlerMgr::getInstance()->addCustomHandler(listener, handler);
        return call.returnObject(listener, kListener.luaName());
    });
}

} // namespace

int register_all_cocos2dx_extension(lua_State* L) {
    // Nesting matters: the global module opens first, then "cc", so every class below becomes
    // cc.<name>; the two tolua_endmodule calls close them in reverse order.
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "cc", 0);
    tolua_beginmodule(L, "cc");
    registerClass<Manifest>(
        L, kManifest, "cc.Ref",
        {{"getManifestFileUrl", lua_cocos2dx_extension_Manifest_getManifestFileUrl},
         {"isVersionLoaded", lua_cocos2dx_extension_Manifest_isVersionLoaded},
         {"isLoaded", lua_cocos2dx_extension_Manifest_isLoaded},
         {"getPackageUrl", lua_cocos2dx_extension_Manifest_getPackageUrl},
         {"getVersion", lua_cocos2dx_extension_Manifest_getVersion},
         {"getVersionFileUrl", lua_cocos2dx_extension_Manifest_getVersionFileUrl},
         {"getSearchPaths", lua_cocos2dx_extension_Manifest_getSearchPaths}});
    registerClass<AssetsManagerEx>(
        L, kAssetsManagerEx, "cc.Ref",
        {{"getState", lua_cocos2dx_extension_AssetsManagerEx_getState},
         {"checkUpdate", lua_cocos2dx_extension_AssetsManagerEx_checkUpdate},
         {"getStoragePath", lua_cocos2dx_extension_AssetsManagerEx_getStoragePath},
         {"update", lua_cocos2dx_extension_AssetsManagerEx_update},
         {"getLocalManifest", lua_cocos2dx_extension_AssetsManagerEx_getLocalManifest},
         {"getRemoteManifest", lua_cocos2dx_extension_AssetsManagerEx_getRemoteManifest},
         {"downloadFailedAssets", lua_cocos2dx_extension_AssetsManagerEx_downloadFailedAssets}});
    // The event's parent is cc.EventCustom and the listener's is cc.EventListenerCustom, the
    // usertype names created by register_cocos2dx_events.
    registerClass<EventAssetsManagerEx>(
        L, kEvent, "cc.EventCustom",
        {{"getAssetsManagerEx", lua_cocos2dx_extension_EventAssetsManagerEx_getAssetsManagerEx},
         {"getAssetId", lua_cocos2dx_extension_EventAssetsManagerEx_getAssetId},
         {"getCURLECode", lua_cocos2dx_extension_EventAssetsManagerEx_getCURLECode},
         {"getMessage", lua_cocos2dx_extension_EventAssetsManagerEx_getMessage},
         {"getCURLMCode", lua_cocos2dx_extension_EventAssetsManagerEx_getCURLMCode},
         {"getPercentByFile", lua_cocos2dx_extension_EventAssetsManagerEx_getPercentByFile},
         {"getEventCode", lua_cocos2dx_extension_EventAssetsManagerEx_getEventCode},
         {"getPercent", lua_cocos2dx_extension_EventAssetsManagerEx_getPercent}});
    registerClass<EventListenerAssetsManagerEx>(
        L, kListener, "cc.EventListenerCustom",
        {{"create", lua_cocos2dx_extension_EventListenerAssetsManagerEx_create,
          MethodKind::Static}});
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}
