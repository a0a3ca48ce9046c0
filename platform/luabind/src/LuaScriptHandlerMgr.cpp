/*
 * Maps each engine object pointer to a list of pairs of handler type and Lua handler id, and
 * exposes one process-wide manager to Lua as ScriptHandlerMgr. addObjectHandler replaces any pair
 * of the same type, and each removal passes the dropped id to LuaEngine::removeScriptHandler.
 * addCustomHandler instead appends a pair whose type is one past the object's last type. The Lua
 * bindings check every argument's type before touching the manager, and they act on the engine
 * object at index 2.
 */
#include "LuaScriptHandlerMgr.h"

#include "CCLuaEngine.h"
#include "LuaBinding.h"
#include "tolua_fix.h"

namespace cocos2d {

namespace {
// Created on the first getInstance call. destroyInstance deletes it and resets the pointer, so the
// next getInstance call makes a fresh manager.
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
    // Clears an older handler of this type first and releases its id, so replacing a handler frees
    // the id it held.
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
            // Erasing invalidates the iterator, so the loop stops at the first match. An object
            // with no handler of this type is left unchanged.
            handlers.erase(it);
            break;
        }
    }
}

int ScriptHandlerMgr::getObjectHandler(void* object, HandlerType type) const {
    auto found = _mapObjectHandlers.find(object);
    // Zero stands for no handler, both for an unknown object and for a type the object lacks.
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
    // The list is moved out and the map entry erased before any id is released, so the object is
    // already gone from the map while LuaEngine releases its handlers.
    std::vector<HandlerPair> handlers;
    handlers.swap(found->second);
    _mapObjectHandlers.erase(found);
    for (const HandlerPair& entry : handlers)
        LuaEngine::getInstance()->removeScriptHandler(entry.second);
}

ScriptHandlerMgr::HandlerType ScriptHandlerMgr::addCustomHandler(void* object, int handler) {
    auto& handlers = _mapObjectHandlers[object];
    // The new type is the one after the object's last type. With no handlers it is
    // EVENT_CUSTOM_BEGIN; after a last pair of type EVENT_CUSTOM_BEGIN it is EVENT_CUSTOM_BEGIN +
    // 1. Unlike addObjectHandler, nothing older is removed, and a null object gets an entry too.
    HandlerType type = HandlerType::EVENT_CUSTOM_BEGIN;
    if (!handlers.empty())
        type = static_cast<HandlerType>(static_cast<int>(handlers.back().first) + 1);
    handlers.emplace_back(type, handler);
    return type;
}

const std::vector<ScriptHandlerMgr::HandlerPair>*
ScriptHandlerMgr::getObjectHandlers(void* object) const {
    auto found = _mapObjectHandlers.find(object);
    // Null when the object has no entry; otherwise a pointer to the map's own list, not to a copy.
    return found == _mapObjectHandlers.end() ? nullptr : &found->second;
}

} // namespace cocos2d

namespace {
using cocos2d::ScriptHandlerMgr;
using namespace luabinding;

// The Lua name and the class name are both ScriptHandlerMgr. Error messages name the method by
// cutting lua_ScriptHandlerMgr_ off the binding name.
const BoundClass kManager("ScriptHandlerMgr", "ScriptHandlerMgr", "lua_ScriptHandlerMgr_");

// The manager is replaced at every restart: bindings always use the current one, once index 1
// holds a manager.
ScriptHandlerMgr* currentManager(const Call& call) {
    // Only checks index 1; the pointer found there is discarded in favour of the current instance.
    call.object<ScriptHandlerMgr>();
    return ScriptHandlerMgr::getInstance();
}

int lua_ScriptHandlerMgr_getInstance(lua_State* L) {
    return bind(L, kManager, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongStaticCount(0);
        tolua_pushusertype(call.state(), ScriptHandlerMgr::getInstance(), kManager.luaName());
        return call.returnValues(1);
    });
}

// The handler type argument at index.
ScriptHandlerMgr::HandlerType handlerType(lua_State* L, int index) {
    // The number is truncated toward zero before the cast, so 2.7 becomes type 2.
    return static_cast<ScriptHandlerMgr::HandlerType>(
        static_cast<int>(tolua_tonumber(L, index, 0)));
}

int lua_ScriptHandlerMgr_registerScriptHandler(lua_State* L) {
    return bind(L, kManager, __func__, [L](Call& call) {
        // count excludes index 1: manager:registerScriptHandler(object, fn, type) puts four values
        // on the stack and gives a count of 3.
        if (call.count() != 3)
            return call.wrongCount(3);
        tolua_Error err;
        if (!tolua_isusertype(L, 1, kManager.luaName(), 0, &err) ||
            !tolua_isusertype(L, 2, "cc.Ref", 0, &err) ||
            !toluafix_isfunction(L, 3, "LUA_FUNCTION", 0, &err) || !tolua_isnumber(L, 4, 0, &err))
            return call.typeError("#ferror in function 'registerScriptHandler'.", err);
        ScriptHandlerMgr* manager = currentManager(call);
        void* object = tolua_tousertype(L, 2, nullptr);
        if (object != nullptr)
            manager->addObjectHandler(object, toluafix_ref_function(L, 3, 0), handlerType(L, 4));
        return call.returnNothing();
    });
}

int lua_ScriptHandlerMgr_unregisterScriptHandler(lua_State* L) {
    return bind(L, kManager, __func__, [L](Call& call) {
        if (call.count() != 2)
            return call.wrongCount(2);
        tolua_Error err;
        if (!tolua_isusertype(L, 1, kManager.luaName(), 0, &err) ||
            !tolua_isusertype(L, 2, "cc.Ref", 0, &err) || !tolua_isnumber(L, 3, 0, &err))
            return call.typeError("#ferror in function 'unregisterScriptHandler'.", err);
        ScriptHandlerMgr* manager = currentManager(call);
        void* object = tolua_tousertype(L, 2, nullptr);
        if (object != nullptr)
            manager->removeObjectHandler(object, handlerType(L, 3));
        return call.returnNothing();
    });
}

int lua_ScriptHandlerMgr_removeObjectAllHandlers(lua_State* L) {
    return bind(L, kManager, __func__, [L](Call& call) {
        // One argument besides the manager: the engine object at index 2.
        if (call.count() != 1)
            return call.wrongCount(1);
        tolua_Error err;
        if (!tolua_isusertype(L, 1, kManager.luaName(), 0, &err) ||
            !tolua_isusertype(L, 2, "cc.Ref", 0, &err))
            return call.typeError("#ferror in function 'removeObjectAllHandlers'.", err);
        ScriptHandlerMgr* manager = currentManager(call);
        void* object = tolua_tousertype(L, 2, nullptr);
        if (object != nullptr)
            manager->removeObjectAllHandlers(object);
        return call.returnNothing();
    });
}

} // namespace

int tolua_script_handler_mgr_open(lua_State* L) {
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    // ScriptHandlerMgr goes into the global module with no base class.
    registerClass<ScriptHandlerMgr>(
        L, kManager, "",
        {{"getInstance", lua_ScriptHandlerMgr_getInstance, MethodKind::Static},
         {"registerScriptHandler", lua_ScriptHandlerMgr_registerScriptHandler},
         {"unregisterScriptHandler", lua_ScriptHandlerMgr_unregisterScriptHandler},
         {"removeObjectAllHandlers", lua_ScriptHandlerMgr_removeObjectAllHandlers}});
    tolua_endmodule(L);
    return 0;
}
