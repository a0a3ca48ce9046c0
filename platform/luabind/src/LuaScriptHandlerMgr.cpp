#include "LuaScriptHandlerMgr.h"

#include "CCLuaEngine.h"
#include "LuaBasicConversions.h"
#include "tolua_fix.h"

namespace cocos2d {

namespace {
ScriptHandlerMgr* s_instance = nullptr;
}

ScriptHandlerMgr* ScriptHandlerMgr::getInstance() {
    if (s_instance == nullptr)
        s_instance = new ScriptHandlerMgr();
    return s_instance;
}

void ScriptHandlerMgr::destroyInstance() {
    delete s_instance;
    s_instance = nullptr;
}

void ScriptHandlerMgr::addObjectHandler(void* object, int handler, HandlerType type) {
    if (object == nullptr)
        return;
    removeObjectHandler(object, type);
    _mapObjectHandlers[object].emplace_back(type, handler);
}

void ScriptHandlerMgr::removeObjectHandler(void* object, HandlerType type) {
    auto found = _mapObjectHandlers.find(object);
    if (found == _mapObjectHandlers.end())
        return;
    auto& handlers = found->second;
    for (auto it = handlers.begin(); it != handlers.end(); ++it) {
        if (it->first == type) {
            LuaEngine::getInstance()->removeScriptHandler(it->second);
            handlers.erase(it);
            break;
        }
    }
}

int ScriptHandlerMgr::getObjectHandler(void* object, HandlerType type) const {
    auto found = _mapObjectHandlers.find(object);
    if (found == _mapObjectHandlers.end())
        return 0;
    for (const HandlerPair& entry : found->second) {
        if (entry.first == type)
            return entry.second;
    }
    return 0;
}

void ScriptHandlerMgr::removeObjectAllHandlers(void* object) {
    auto found = _mapObjectHandlers.find(object);
    if (found == _mapObjectHandlers.end())
        return;
    std::vector<HandlerPair> handlers;
    handlers.swap(found->second);
    _mapObjectHandlers.erase(found);
    for (const HandlerPair& entry : handlers)
        LuaEngine::getInstance()->removeScriptHandler(entry.second);
}

ScriptHandlerMgr::HandlerType ScriptHandlerMgr::addCustomHandler(void* object, int handler) {
    auto& handlers = _mapObjectHandlers[object];
    HandlerType type = HandlerType::EVENT_CUSTOM_BEGIN;
    if (!handlers.empty())
        type = static_cast<HandlerType>(static_cast<int>(handlers.back().first) + 1);
    handlers.emplace_back(type, handler);
    return type;
}

const std::vector<ScriptHandlerMgr::HandlerPair>*
ScriptHandlerMgr::getObjectHandlers(void* object) const {
    auto found = _mapObjectHandlers.find(object);
    return found == _mapObjectHandlers.end() ? nullptr : &found->second;
}

} // namespace cocos2d

namespace {
using cocos2d::ScriptHandlerMgr;

// The manager is replaced at every restart: bindings always use the current one.
ScriptHandlerMgr* managerArgument(lua_State* L) {
    return tolua_tousertype(L, 1, nullptr) != nullptr ? ScriptHandlerMgr::getInstance() : nullptr;
}

int lua_ScriptHandlerMgr_getInstance(lua_State* L) {
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d\n ",
                          "ScriptHandlerMgr:getInstance", argc, 0);
    tolua_pushusertype(L, ScriptHandlerMgr::getInstance(), "ScriptHandlerMgr");
    return 1;
}

int lua_ScriptHandlerMgr_registerScriptHandler(lua_State* L) {
    tolua_Error err;
    const int argc = lua_gettop(L) - 1;
    if (argc != 3)
        return luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d \n",
                          "ScriptHandlerMgr:registerScriptHandler", argc, 3);
    if (!tolua_isusertype(L, 1, "ScriptHandlerMgr", 0, &err) ||
        !tolua_isusertype(L, 2, "cc.Ref", 0, &err) ||
        !toluafix_isfunction(L, 3, "LUA_FUNCTION", 0, &err) || !tolua_isnumber(L, 4, 0, &err)) {
        tolua_error(L, "#ferror in function 'registerScriptHandler'.", &err);
        return 0;
    }
    ScriptHandlerMgr* manager = managerArgument(L);
    void* object = tolua_tousertype(L, 2, nullptr);
    if (manager == nullptr || object == nullptr)
        return 0;
    const int handler = toluafix_ref_function(L, 3, 0);
    manager->addObjectHandler(
        object, handler,
        static_cast<ScriptHandlerMgr::HandlerType>(static_cast<int>(tolua_tonumber(L, 4, 0))));
    return 0;
}

int lua_ScriptHandlerMgr_unregisterScriptHandler(lua_State* L) {
    tolua_Error err;
    const int argc = lua_gettop(L) - 1;
    if (argc != 2)
        return luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d \n",
                          "ScriptHandlerMgr:unregisterScriptHandler", argc, 2);
    if (!tolua_isusertype(L, 1, "ScriptHandlerMgr", 0, &err) ||
        !tolua_isusertype(L, 2, "cc.Ref", 0, &err) || !tolua_isnumber(L, 3, 0, &err)) {
        tolua_error(L, "#ferror in function 'unregisterScriptHandler'.", &err);
        return 0;
    }
    ScriptHandlerMgr* manager = managerArgument(L);
    void* object = tolua_tousertype(L, 2, nullptr);
    if (manager != nullptr && object != nullptr)
        manager->removeObjectHandler(object, static_cast<ScriptHandlerMgr::HandlerType>(
                                                 static_cast<int>(tolua_tonumber(L, 3, 0))));
    return 0;
}

int lua_ScriptHandlerMgr_removeObjectAllHandlers(lua_State* L) {
    tolua_Error err;
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d \n",
                          "ScriptHandlerMgr:removeObjectAllHandlers", argc, 1);
    if (!tolua_isusertype(L, 1, "ScriptHandlerMgr", 0, &err) ||
        !tolua_isusertype(L, 2, "cc.Ref", 0, &err)) {
        tolua_error(L, "#ferror in function 'removeObjectAllHandlers'.", &err);
        return 0;
    }
    ScriptHandlerMgr* manager = managerArgument(L);
    void* object = tolua_tousertype(L, 2, nullptr);
    if (manager != nullptr && object != nullptr)
        manager->removeObjectAllHandlers(object);
    return 0;
}

int lua_ScriptHandlerMgr_getObjectHandler(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "ScriptHandlerMgr", 0, &err) ||
        !tolua_isusertype(L, 2, "cc.Ref", 0, &err)) {
        tolua_error(L, "#ferror in function 'getObjectHandler'.", &err);
        return 0;
    }
    ScriptHandlerMgr* manager = managerArgument(L);
    if (manager == nullptr) {
        tolua_error(L,
                    "invalid 'scriptHanlderMgr' in function "
                    "'tolua_Cocos2d_ScriptHandlerMgr_getObjectHandler00'\n",
                    nullptr);
        return 0;
    }
    void* object = tolua_tousertype(L, 2, nullptr);
    if (object == nullptr) {
        lua_pushnil(L);
        return 1;
    }
    // The handler of the type of the object's last entry.
    const auto* handlers = manager->getObjectHandlers(object);
    const int handler = handlers == nullptr || handlers->empty()
                            ? 0
                            : manager->getObjectHandler(object, handlers->back().first);
    if (handler == 0) {
        lua_pushnil(L);
        return 1;
    }
    toluafix_get_function_by_refid(L, handler);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
    return 1;
}
} // namespace

int tolua_script_handler_mgr_open(lua_State* L) {
    tolua_open(L);
    tolua_usertype(L, "ScriptHandlerMgr");
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_cclass(L, "ScriptHandlerMgr", "ScriptHandlerMgr", "", nullptr);
    tolua_beginmodule(L, "ScriptHandlerMgr");
    tolua_function(L, "getInstance", lua_ScriptHandlerMgr_getInstance);
    tolua_function(L, "registerScriptHandler", lua_ScriptHandlerMgr_registerScriptHandler);
    tolua_function(L, "unregisterScriptHandler", lua_ScriptHandlerMgr_unregisterScriptHandler);
    tolua_function(L, "removeObjectAllHandlers", lua_ScriptHandlerMgr_removeObjectAllHandlers);
    tolua_function(L, "getObjectHandler", lua_ScriptHandlerMgr_getObjectHandler);
    tolua_endmodule(L);
    tolua_endmodule(L);
    g_luaType[typeid(cocos2d::ScriptHandlerMgr).name()] = "ScriptHandlerMgr";
    g_typeCast["ScriptHandlerMgr"] = "ScriptHandlerMgr";
    return 0;
}
