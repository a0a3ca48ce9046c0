#pragma once

#include <map>
#include <utility>
#include <vector>

struct lua_State;

namespace cocos2d {

// Lua handler ids tied to engine objects; an object's ids are released with its handlers.
class ScriptHandlerMgr {
public:
    enum class HandlerType : int {
        NODE = 0,
        CALLFUNC,
        SCHEDULE,
        EVENT_CUSTOM_BEGIN = 10000,
        EVENT_CUSTOM_ENDED = 11000,
    };
    using HandlerPair = std::pair<HandlerType, int>;

    static ScriptHandlerMgr* getInstance();
    // Deletes the manager with its entries; the ids are not released one by one.
    static void destroyInstance();

    // Replaces (and releases) the object's handler of that type.
    void addObjectHandler(void* object, int handler, HandlerType type);
    void removeObjectHandler(void* object, HandlerType type);
    int getObjectHandler(void* object, HandlerType type) const;
    void removeObjectAllHandlers(void* object);
    // Adds a handler under the next free custom type; returns that type.
    HandlerType addCustomHandler(void* object, int handler);
    // The object's entries in the order of registration, or null.
    const std::vector<HandlerPair>* getObjectHandlers(void* object) const;

private:
    std::map<void*, std::vector<HandlerPair>> _mapObjectHandlers;
};

} // namespace cocos2d

// The Lua class "ScriptHandlerMgr".
int tolua_script_handler_mgr_open(lua_State* L);
