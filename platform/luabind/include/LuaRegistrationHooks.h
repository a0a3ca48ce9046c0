#pragma once

extern "C" {
#include <lua.h>
}

namespace cocos2d {

// Places in the build of a Lua state where libraries above the binding library add their own
// registrations, so that the binding library never depends on them.
enum class LuaRegistrationHook {
    Cocos2dx,       // after the engine's classes in "cc"
    Cocos2dxManual, // after the engine's manual methods
    Ui,             // in the ui module, after the "ccui" classes
    Extension,      // in the extension module, after its classes
};

// Adds a registration that runs at its place, in the order added, every time a state is built;
// adding one that is already there changes nothing. Each opens the modules it needs itself.
void addLuaRegistration(LuaRegistrationHook hook, lua_CFunction registration);
void runLuaRegistrations(LuaRegistrationHook hook, lua_State* L);

} // namespace cocos2d
