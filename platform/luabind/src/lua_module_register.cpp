/*
 * Installs LuaSocket with its Lua modules, lfs and a wrapped cjson as package.preload loaders,
 * then registers the ccui and extension bindings, each followed by the registration hooks of its
 * kind. The preloads only let require find these modules; none is loaded until a script asks for
 * it.
 */
#include "lua_module_register.h"

#include "LuaRegistrationHooks.h"
#include "embedded_lua_modules.h"
#include "lua_cocos2dx_extension_auto.hpp"
#include "lua_cocos2dx_ui_auto.hpp"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
int luaopen_socket_core(lua_State* L);
int luaopen_mime_core(lua_State* L);
int luaopen_lfs(lua_State* L);
int luaopen_cjson_safe(lua_State* L);
}

namespace {

// cjson in safe mode, with the option decode_lua_nil (on by default): a JSON null decodes to nil.
const char kCjsonWrapper[] = R"lua(
local open = ...
local function wrap(cjson)
    local null, decode = cjson.null, cjson.decode
    local luaNil = true
    local function strip(value, depth)
        if depth > 1000 then return end
        for key, item in pairs(value) do
            if item == null then
                value[key] = nil
            elseif type(item) == "table" then
                strip(item, depth + 1)
            end
        end
    end
    cjson.decode = function(text)
        local value, message = decode(text)
        if value == nil then return nil, message end
        if luaNil then
            if value == null then return nil end
            if type(value) == "table" then strip(value, 1) end
        end
        return value
    end
    cjson.decode_lua_nil = function(setting)
        if setting == true or setting == "on" then
            luaNil = true
        elseif setting == false or setting == "off" then
            luaNil = false
        elseif setting ~= nil then
            error("bad argument #1 to 'decode_lua_nil' (boolean, 'on' or 'off' expected)", 2)
        end
        return luaNil
    end
    local new = cjson.new
    cjson.new = function() return wrap(new()) end
    return cjson
end
return wrap(open())
)lua";

int luaopen_cjson_wrapped(lua_State* L) {
    // The length leaves out the terminating zero that sizeof counts, and the chunk name "=cjson"
    // makes errors in the wrapper read as cjson.
    if (luaL_loadbuffer(L, kCjsonWrapper, sizeof kCjsonWrapper - 1, "=cjson") != 0)
        return lua_error(L);
    // The wrapper's ... receives the safe opener, calls it itself and returns the opened table
    // wrapped.
    lua_pushcfunction(L, luaopen_cjson_safe);
    lua_call(L, 1, 1);
    return 1;
}

int loadEmbeddedModule(lua_State* L) {
    // The upvalue points at this closure's entry in kEmbeddedLuaModules, set by
    // register_network_module.
    const auto* module =
        static_cast<const EmbeddedLuaModule*>(lua_touserdata(L, lua_upvalueindex(1)));
    if (luaL_loadbuffer(L, module->source, module->size, module->chunkName) != 0)
        return lua_error(L);
    // Passes on the module name that require gives a loader, so the chunk sees it as ...
    lua_pushvalue(L, 1);
    lua_call(L, 1, 1);
    return 1;
}

void preload(lua_State* L, const char* name, lua_CFunction open) {
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    lua_pushcfunction(L, open);
    lua_setfield(L, -2, name);
    lua_pop(L, 2);
}

// LuaSocket with its Lua modules, "lfs" and "cjson", as preloads.
void register_network_module(lua_State* L) {
    preload(L, "socket.core", luaopen_socket_core);
    preload(L, "mime.core", luaopen_mime_core);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    for (size_t i = 0; i < kEmbeddedLuaModuleCount; ++i) {
        // Each entry gets its own closure, and the pointer is only read back in
        // loadEmbeddedModule.
        lua_pushlightuserdata(L, const_cast<EmbeddedLuaModule*>(&kEmbeddedLuaModules[i]));
        lua_pushcclosure(L, loadEmbeddedModule, 1);
        lua_setfield(L, -2, kEmbeddedLuaModules[i].name);
    }
    // Pops preload and package.
    lua_pop(L, 2);
    preload(L, "lfs", luaopen_lfs);
    // The wrapper, not luaopen_cjson_safe, answers require "cjson".
    preload(L, "cjson", luaopen_cjson_wrapped);
}

void register_ui_module(lua_State* L) {
    register_all_cocos2dx_ui(L);
    // Ui hooks run after register_all_cocos2dx_ui has built ccui.
    cocos2d::runLuaRegistrations(cocos2d::LuaRegistrationHook::Ui, L);
}

void register_extension_module(lua_State* L) {
    register_all_cocos2dx_extension(L);
    cocos2d::runLuaRegistrations(cocos2d::LuaRegistrationHook::Extension, L);
}

} // namespace

int lua_module_register(lua_State* L) {
    // Order: network preloads, then ccui, then extension, each of the latter two with its hooks.
    register_network_module(L);
    register_ui_module(L);
    register_extension_module(L);
    return 1;
}
