/*
 * Exposes cocos2d's event classes and the event dispatcher to Lua. Each wrapper goes through bind
 * with its BoundClass and its own name, checks the argument count, converts arguments from index 2
 * on, calls the engine object and returns through Call. register_cocos2dx_events then creates five
 * usertypes with their parent names and attaches getEventDispatcher to the Director usertype,
 * which is not created here.
 */
#include "lua_cocos2dx_events.h"

#include "cocos2d.h"
#include "engine_binding.h"

using namespace cocos2d;
using namespace luabinding;
using engine_binding::engineClass;

namespace {

// These constants are shared by the wrappers and by the registration below, so each object check
// and each returned usertype name uses the same Lua name as the registered class.
const BoundClass kEventCustom = engineClass("EventCustom");
const BoundClass kEventListener = engineClass("EventListener");
const BoundClass kEventDispatcher = engineClass("EventDispatcher");
const BoundClass kDirector = engineClass("Director");

int lua_cocos2dx_Director_getEventDispatcher(lua_State* L) {
    return bind(L, kDirector, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        // The dispatcher is pushed under kEventDispatcher's Lua name, so scripts can call the two
        // dispatcher methods registered below on it.
        return call.returnObject(call.object<Director>()->getEventDispatcher(),
                                 kEventDispatcher.luaName());
    });
}

int lua_cocos2dx_EventCustom_getEventName(lua_State* L) {
    return bind(L, kEventCustom, __func__, [L](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        const std::string& name = call.object<EventCustom>()->getEventName();
        // Passing the length copies the name exactly instead of relying on a terminator.
        lua_pushlstring(L, name.data(), name.size());
        return call.returnValues(1);
    });
}

int lua_cocos2dx_EventListener_setEnabled(lua_State* L) {
    return bind(L, kEventListener, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        bool enabled = false;
        // count() leaves out the listener itself at index 1, so the single argument is at index 2;
        // a value that cannot be read as a boolean is rejected rather than taken as false.
        if (!luaval_to_boolean(L, 2, &enabled))
            return call.invalidArguments();
        call.object<EventListener>()->setEnabled(enabled);
        return call.returnSelf();
    });
}

int lua_cocos2dx_EventListener_isEnabled(lua_State* L) {
    return bind(L, kEventListener, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnBoolean(call.object<EventListener>()->isEnabled());
    });
}

int lua_cocos2dx_EventDispatcher_addEventListenerWithFixedPriority(lua_State* L) {
    return bind(L, kEventDispatcher, __func__, [L](Call& call) {
        if (call.count() != 2)
            return call.wrongCount(2);
        EventListenerCustom* listener = nullptr;
        int priority = 0;
        // Only cc.EventListenerCustom objects are accepted here, while removeEventListener takes
        // any cc.EventListener. A nil listener or priority 0 is rejected before the dispatcher is
        // called: -1 or 5 passes, 0 does not.
        if (!luaval_to_object<EventListenerCustom>(L, 2, "cc.EventListenerCustom", &listener) ||
            listener == nullptr || !luaval_to_int32(L, 3, &priority) || priority == 0)
            return call.invalidArguments();
        call.object<EventDispatcher>()->addEventListenerWithFixedPriority(listener, priority);
        return call.returnSelf();
    });
}

int lua_cocos2dx_EventDispatcher_removeEventListener(lua_State* L) {
    return bind(L, kEventDispatcher, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        EventListener* listener = nullptr;
        if (!luaval_to_object<EventListener>(L, 2, "cc.EventListener", &listener))
            return call.invalidArguments();
        call.object<EventDispatcher>()->removeEventListener(listener);
        return call.returnSelf();
    });
}

} // namespace

void register_cocos2dx_events(lua_State* L) {
    // The third argument names the parent usertype: EventCustom under cc.Event,
    // EventListenerCustom under cc.EventListener, the rest under cc.Ref. Event and
    // EventListenerCustom get no methods of their own.
    registerClass<Event>(L, engineClass("Event"), "cc.Ref", {});
    registerClass<EventCustom>(L, kEventCustom, "cc.Event",
                               {{"getEventName", lua_cocos2dx_EventCustom_getEventName}});
    registerClass<EventListener>(L, kEventListener, "cc.Ref",
                                 {{"setEnabled", lua_cocos2dx_EventListener_setEnabled},
                                  {"isEnabled", lua_cocos2dx_EventListener_isEnabled}});
    registerClass<EventListenerCustom>(L, engineClass("EventListenerCustom"), "cc.EventListener",
                                       {});
    registerClass<EventDispatcher>(
        L, kEventDispatcher, "cc.Ref",
        {{"addEventListenerWithFixedPriority",
          lua_cocos2dx_EventDispatcher_addEventListenerWithFixedPriority},
         {"removeEventListener", lua_cocos2dx_EventDispatcher_removeEventListener}});
    addMethods(L, kDirector.luaName(),
               {{"getEventDispatcher", lua_cocos2dx_Director_getEventDispatcher}});
}
