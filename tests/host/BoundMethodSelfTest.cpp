// Every instance method of every class that the start-up registers, called without a live object:
// with nil as self, and with the handle of an object that is gone. The classes and their methods
// come from the registered class tables, the static methods (called on the class table, self
// ignored) from the list the registrations keep. Each call must fail with a Lua error, never
// crash; under the sanitizers no call may touch memory that is not an object.
#include "HostHarness.h"
#include "LuaBinding.h"
#include "cocos2d.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::HostHarness;

namespace {

// Leaves in the global `gone` a table from each usertype of tolua++ to a handle of that type whose
// object is gone: pushed, then cut off as the destruction of an object cuts its handles off.
void makeGoneHandles(lua_State* L) {
    std::vector<std::string> types;
    lua_getfield(L, LUA_REGISTRYINDEX, "tolua_super");
    const int super = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX) != 0) {
        if (lua_type(L, -2) == LUA_TSTRING && lua_istable(L, -1)) {
            lua_rawget(L, super);
            if (!lua_isnil(L, -1))
                types.emplace_back(lua_tostring(L, -2));
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    static char object;
    lua_newtable(L);
    for (const std::string& type : types) {
        tolua_pushusertype(L, &object, type.c_str());
        toluafix_remove_usertype(L, &object, type.c_str());
        lua_setfield(L, -2, type.c_str());
    }
    lua_setglobal(L, "gone");
}

// For each method: calls with nil and with the gone handle as self, first without arguments, then
// with argument lists of the count that a wrong-count error asks for (else of 0 to 4 values):
// lists of plain values first, then lists with one live object in one place, until a call
// reaches the object or the lists run out. Gives the calls that did not fail, the methods whose
// calls all stopped before the object, and the names of the methods swept.
const char kSweep[] = R"(
local registry = debug.getregistry()
local super, statics = registry.tolua_super, registry[...]
local plain = { 1, 'a', { x = 1, y = 1, width = 1, height = 1, r = 1, g = 1, b = 1, a = 1 },
                true, function() end, nil, n = 6 }
local texture = CustomTexture2D:create(2, 2, { r = 1, g = 2, b = 3, a = 4 })
local frame = cc.SpriteFrame:createWithTexture(texture, { x = 0, y = 0, width = 1, height = 1 })
local client, map = netClient:new(), mapData2DTile:Create()
local objects = { cc.Node:create(), cc.Scene:create(), cc.DelayTime:create(1), texture, frame,
                  cc.Animation:createWithSpriteFrames({ frame }, 0.1), listener, client, map }
local failures, unreached = {}, {}

local function reachesObject(message)
    message = tostring(message)
    return message:find("invalid 'cobj' in function", 1, true) or
           message:find("invalid 'self' in function", 1, true) or
           message:find("invalid 'scriptHanlderMgr' in function", 1, true)
end

-- Calls visit with each list of count arguments until it returns true: all of plain values,
-- then each with one object in one place.
local function argumentLists(count, visit)
    local args = {}
    local function fill(i, fixed)
        if i > count then return visit(args) end
        if i == fixed then return fill(i + 1, fixed) end
        for k = 1, plain.n do
            args[i] = plain[k]
            if fill(i + 1, fixed) then return true end
        end
    end
    if fill(1, 0) then return true end
    for place = 1, count do
        for _, object in ipairs(objects) do
            args[place] = object
            if fill(1, place) then return true end
        end
    end
end

local function sweep(name, fn, self, label)
    local counts = { 0, 1, 2, 3, 4 }
    local ok, message = pcall(fn, self)
    local expected = tonumber(tostring(message):match('was expecting (%-?%d+)'))
    if expected then counts = { expected, expected + 1, expected + 2 } end
    local failed, reached = not ok, reachesObject(message)
    for _, count in ipairs(counts) do
        if reached or not failed then break end
        argumentLists(count, function(args)
            ok, message = pcall(fn, self, unpack(args, 1, count))
            failed, reached = not ok, reachesObject(message)
            return reached or not failed
        end)
    end
    if not failed then
        failures[#failures + 1] = name .. ' with ' .. label .. ' self'
    elseif not reached then
        unreached[#unreached + 1] = name .. ' (' .. label .. ')'
    end
end

local found = {}
for type, class in pairs(registry) do
    if _G.type(type) == 'string' and _G.type(class) == 'table' and super[class] then
        local static = statics[type] or {}
        for key, fn in pairs(class) do
            if _G.type(key) == 'string' and _G.type(fn) == 'function' and not key:find('^__') and
               not key:find('^%.') and not static[key] then
                found[#found + 1] = { type = type, name = type .. ':' .. key, fn = fn }
            end
        end
    end
end
for _, method in ipairs(found) do
    sweep(method.name, method.fn, nil, 'nil')
    sweep(method.name, method.fn, gone[method.type], 'gone')
end
client:free()
mapData2DTile:Destroy(map)
table.sort(failures)
table.sort(unreached)
local names = {}
for _, method in ipairs(found) do names[#names + 1] = method.name end
return table.concat(failures, '\n'), table.concat(unreached, '\n'), ' ' .. table.concat(names, ' ') .. ' '
)";

TEST(BoundMethodSelf, EveryInstanceMethodFailsWithoutALiveObject) {
    HostHarness host;
    host.launch();
    lua_State* L = host.luaState();
    makeGoneHandles(L);
    auto* listener = cocos2d::EventListenerCustom::create("sweep", [](cocos2d::EventCustom*) {});
    object_to_luaval(L, "cc.EventListenerCustom", listener);
    lua_setglobal(L, "listener");
    lua_getglobal(L, "debug");
    ASSERT_TRUE(lua_istable(L, -1)) << "the sweep walks the registry";
    lua_pop(L, 1);

    ASSERT_EQ(luaL_loadstring(L, kSweep), 0) << lua_tostring(L, -1);
    lua_pushstring(L, luabinding::kStaticMethods);
    ASSERT_EQ(lua_pcall(L, 1, 3, 0), 0) << lua_tostring(L, -1);
    const std::string failures = lua_tostring(L, -3);
    const std::string unreached = lua_tostring(L, -2);
    const std::string swept = lua_tostring(L, -1);
    lua_pop(L, 3);
    EXPECT_EQ(failures, "");
    // Every method got as far as looking for its object, so the check above is what failed them.
    EXPECT_EQ(unreached, "");
    // Each layer's classes are swept, and static methods are not.
    for (const char* method : {"cc.Node:setTag",
                               "cc.Sprite:setTexture",
                               "cc.Director:endToLua",
                               "ccui.RichText:formatText",
                               "ccexp.CustomView:loadURL",
                               "cc.AssetsManagerEx:update",
                               "cc.ActionShake:initWithDuration",
                               "spine::SkeletonRenderer:setTimeScale",
                               "spine::SkeletonAnimation:setAnimation",
                               "ScriptHandlerMgr:registerScriptHandler",
                               "netClient:Connect",
                               "netMessage:GetData",
                               "LightBuffer:ReadInt",
                               "mapData2DTile:LoadData",
                               "pathFind:FindPath",
                               "httpDownloader:SetTimeOut",
                               "UserData:getStringForKey",
                               "gameEnviroment:GetLoginServer",
                               "LuaBridgeCtl:SetModulesSwitch",
                               "tileSceneManager:Tick",
                               "LabelBatchString:setString"})
        EXPECT_NE(swept.find(std::string(" ") + method + " "), std::string::npos) << method;
    for (const char* method : {"cc.Node:create", "httpDownloader:Destroy", "netClient:new"})
        EXPECT_EQ(swept.find(std::string(" ") + method + " "), std::string::npos) << method;
}

} // namespace
