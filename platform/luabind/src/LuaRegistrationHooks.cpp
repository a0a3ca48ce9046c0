/*
 * Keeps a list of Lua registration functions for each hook, each function listed at most once, and
 * runs a hook's list on a state in the order the functions were added.
 */
#include "LuaRegistrationHooks.h"

#include <algorithm>
#include <array>
#include <vector>

namespace cocos2d {

namespace {
// Hook values index an array, so Extension must be the highest hook value.
constexpr size_t kHookCount = static_cast<size_t>(LuaRegistrationHook::Extension) + 1;

std::vector<lua_CFunction>& registrations(LuaRegistrationHook hook) {
    static std::array<std::vector<lua_CFunction>, kHookCount> hooks;
    return hooks[static_cast<size_t>(hook)];
}
} // namespace

void addLuaRegistration(LuaRegistrationHook hook, lua_CFunction registration) {
    std::vector<lua_CFunction>& list = registrations(hook);
    if (std::find(list.begin(), list.end(), registration) == list.end())
        list.push_back(registration);
}

void runLuaRegistrations(LuaRegistrationHook hook, lua_State* L) {
    for (lua_CFunction registration : registrations(hook)) {
        const int top = lua_gettop(L);
        registration(L);
        // Restores the stack height from before each call, so whatever one registration leaves
        // behind never reaches the next.
        lua_settop(L, top);
    }
}

} // namespace cocos2d
