/*
 * Checks the luabinding helpers on a small Counter class bound by hand. bind runs a body with a
 * Call that counts arguments and formats errors, registerClass and addMethods install the bodies
 * in a fresh tolua++ state, and collect<Counter> destroys the Counters that Lua owns. The fixture
 * builds and registers the class for every test and closes the state afterwards. Tests cover error
 * texts, locals destroyed before an error is raised, the type maps, method lookup matching
 * tolua++'s own walk, garbage collection, handles cut off from their objects and the registry of
 * static methods. The last test runs engine bindings through the host harness.
 */
#include "LuaBinding.h"
#include "HostHarness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

extern "C" {
#include <lualib.h>
}

using namespace luabinding;
using testing::EndsWith;
using testsupport::HostHarness;
using testsupport::runLuaIn;

namespace {

// Counts Counter destructions. Collection tests reset it just before the step they measure, so
// earlier destructions do not count.
int g_countersDestroyed = 0;

struct Counter {
    int value = 0;
    ~Counter() { ++g_countersDestroyed; }
};

// The first name is the Lua class name. The second names the class in constructor errors and is
// the cast-map key. The third is a prefix stripped from a binding's function name, so
// lua_demo_Counter_add is reported as add.
const BoundClass kCounter("demo.Counter", "Counter", "lua_demo_Counter_");

// Set when a body's local is destroyed; an error must not jump over it.
bool g_localDestroyed = false;

struct Watched {
    std::string text = std::string(64, 'x'); // too long for the small-string buffer
    ~Watched() { g_localDestroyed = true; }
};

// Called as Counter:new(), so the count leaves out the class table: Counter:new(1) counts 1. The
// new Counter is pushed as owned by Lua, which lets the collector destroy it.
int lua_demo_Counter_constructor(lua_State* L) {
    return bind(L, kCounter, __func__, [L](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        pushCollected(L, new Counter(), kCounter.luaName());
        return call.returnValues(1);
    });
}

// Watched is built before any check, so every error path leaves a live local that must be
// destroyed. Argument 2 is the amount because index 1 is the object. Returning self lets calls
// chain, as in c:add(2):add(3).
int lua_demo_Counter_add(lua_State* L) {
    return bind(L, kCounter, __func__, [L](Call& call) {
        Watched watched;
        if (call.count() != 1)
            return call.wrongCount(1);
        int amount = 0;
        if (!luaval_to_int32(L, 2, &amount))
            return call.invalidArguments();
        call.object<Counter>()->value += amount;
        return call.returnSelf();
    });
}

// The Plain message form ends with "expecting 0\n", with no space before the newline, unlike the
// default form.
int lua_demo_Counter_get(lua_State* L) {
    return bind(L, kCounter, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0, CountMessage::Plain);
        return call.returnNumber(call.object<Counter>()->value);
    });
}

// wrongStaticCount reports -1 when the method is called with a dot and no class table. With a
// colon the count is 0, so the body falls through to its own error text.
int lua_demo_Counter_zero(lua_State* L) {
    return bind(L, kCounter, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongStaticCount(0);
        return call.error("zero takes nothing");
    });
}

// Named against the class's prefix: the whole binding name stands for the method.
int demoStray(lua_State* L) {
    return bind(L, kCounter, __func__, [](Call& call) { return call.wrongCount(2); });
}

class LuaBinding : public testing::Test {
protected:
    // The class is registered inside the root module between tolua_beginmodule and
    // tolua_endmodule. stray is added afterwards, by Lua name, to the class already registered.
    // The flag is reset so that each test sees only its own destructions.
    void SetUp() override {
        L = luaL_newstate();
        luaL_openlibs(L);
        toluafix_open(L);
        tolua_open(L);
        tolua_module(L, nullptr, 0);
        tolua_beginmodule(L, nullptr);
        registerClass<Counter>(L, kCounter, "",
                               {{"new", lua_demo_Counter_constructor, MethodKind::Static},
                                {"add", lua_demo_Counter_add},
                                {"get", lua_demo_Counter_get},
                                {"zero", lua_demo_Counter_zero, MethodKind::Static}},
                               collect<Counter>);
        tolua_endmodule(L);
        addMethods(L, kCounter.luaName(), {{"stray", demoStray}});
        g_localDestroyed = false;
    }
    // Closing the state collects any Counters Lua still owns.
    void TearDown() override { lua_close(L); }

    lua_State* L = nullptr;
};

} // namespace

// Both adds return the same object, so get reads 0 + 2 + 3 = 5.
TEST_F(LuaBinding, ResultsAndChainedCalls) {
    auto result = runLuaIn(L, "local c = Counter:new() return c:add(2):add(3):get()");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.values, std::vector<std::string>{"5"});
}

// The messages differ by method kind and message form, including the -1 count and the trailing "\n
// " of a static method called without its class table.
TEST_F(LuaBinding, ErrorsNameTheClassAndMethodOfTheBinding) {
    struct Case {
        const char* chunk;
        const char* error;
    };
    const Case cases[] = {
        {"Counter:new(1)",
         "demo.Counter:Counter has wrong number of arguments: 1, was expecting 0 \n"},
        {"Counter:new():add()",
         "demo.Counter:add has wrong number of arguments: 0, was expecting 1 \n"},
        {"Counter:new():add('x')", "invalid arguments in function 'lua_demo_Counter_add'"},
        {"Counter:new():get(1)",
         "demo.Counter:get has wrong number of arguments: 1, was expecting 0\n"},
        {"Counter.zero()",
         "demo.Counter:zero has wrong number of arguments: -1, was expecting 0\n "},
        {"Counter:zero()", "zero takes nothing"},
        {"Counter:new():stray()",
         "demo.Counter:demoStray has wrong number of arguments: 0, was expecting 2 \n"},
    };
    for (const Case& c : cases) {
        auto result = runLuaIn(L, c.chunk);
        EXPECT_FALSE(result.ok) << c.chunk;
        EXPECT_THAT(result.error, EndsWith(c.error)) << c.chunk;
    }
}

// add('x') fails conversion after Watched has been built. The flag is only set by Watched's
// destructor, so it shows the body returned before the error was raised.
TEST_F(LuaBinding, TheBodysLocalsAreGoneBeforeTheErrorIsRaised) {
    EXPECT_FALSE(runLuaIn(L, "Counter:new():add('x')").ok);
    EXPECT_TRUE(g_localDestroyed);
}

// Registration maps the C++ type name and the short name both to the Lua class name.
TEST_F(LuaBinding, TheRegistrationWritesBothTypeMaps) {
    EXPECT_EQ(g_luaType[typeid(Counter).name()], "demo.Counter");
    EXPECT_EQ(g_typeCast["Counter"], "demo.Counter");
}

// Objects find their class's own methods without tolua++'s walk, and every other key (numbers,
// strings that read as numbers, fields of a peer table, names the class lacks) still goes the
// walk: each lookup gives what tolua++'s own event (the first upvalue) gives.
TEST_F(LuaBinding, MethodLookupGivesWhatTheWalkGives) {
    // Takes the class metatable's __index function, then its first upvalue, which is tolua++'s own
    // event, and exposes it as the global walk. The stack is then cleared.
    luaL_getmetatable(L, kCounter.luaName());
    lua_getfield(L, -1, "__index");
    ASSERT_NE(lua_getupvalue(L, -1, 1), nullptr);
    lua_setglobal(L, "walk");
    lua_settop(L, 0);
    // withPeer gets an add and an extra in its peer table. The loop compares both lookups for
    // every key on both objects, and any key whose results differ is listed.
    auto result = runLuaIn(L, R"(
        local plain, withPeer = Counter:new(), Counter:new()
        withPeer.add, withPeer.extra = 'own add', 7
        local index = getmetatable(plain).__index
        local keys = {'add', 'get', 'stray', 'nosuch', 'extra', 'inf', 'nan', 'Infinity', '1',
                      ' 1', '0x10', '', '_x', 'tolua_ubox', '__index', 1, 2.5, true}
        local differing = {}
        for _, object in ipairs({plain, withPeer}) do
            for _, key in ipairs(keys) do
                if not rawequal(index(object, key), walk(object, key)) then
                    differing[#differing + 1] = tostring(key)
                end
            end
        end
        return #differing, table.concat(differing, ','), plain.add == Counter.add,
               withPeer.add, withPeer.extra, plain.extra)");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.values, (std::vector<std::string>{"0", "", "true", "own add", "7", "nil"}));
}

// The collector passes over userdata whose objects are gone (their handle cut off) and still
// destroys the objects that Lua owns.
TEST_F(LuaBinding, CollectionDestroysWhatLuaOwnsAndPassesOverWhatIsGone) {
    // kept lives on the C++ stack. Its handle's pointer is set to null, so the userdata reaches no
    // object and the collector must pass it over. Only the three Lua-owned Counters count, and
    // kept is destroyed after the check.
    Counter kept;
    tolua_pushusertype(L, &kept, kCounter.luaName());
    *static_cast<void**>(lua_touserdata(L, -1)) = nullptr;
    lua_pop(L, 1);
    g_countersDestroyed = 0;
    ASSERT_TRUE(
        runLuaIn(L, "for i = 1, 3 do Counter:new() end collectgarbage() collectgarbage()").ok);
    EXPECT_EQ(g_countersDestroyed, 3);
}

// Finalizers run newest first: the proxy's, run after the counter's collector in the same pass (as
// at the close of a state), finds no object behind the counter.
TEST_F(LuaBinding, AFinalizerRunAfterTheCollectorReachesNoObject) {
    // The counter is created after the proxy, so it is newer and collected first. The proxy's
    // finalizer then calls get on a handle with no object behind it. The results go to the globals
    // ok and err.
    const auto result = runLuaIn(L, R"(
        do
            local proxy = newproxy(true)
            local counter = Counter:new():add(3)
            getmetatable(proxy).__gc = function() ok, err = pcall(counter.get, counter) end
        end
        collectgarbage() collectgarbage()
        return ok, err)");
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(result.values.size(), 2u);
    EXPECT_EQ(result.values[0], "false");
    EXPECT_THAT(result.values[1], EndsWith("invalid 'cobj' in function 'lua_demo_Counter_get'"));
}

// A script may call the event itself, with anything or nothing: what is no userdata is passed
// over.
TEST_F(LuaBinding, TheCollectorEventCalledWithoutUserdataDoesNothing) {
    // Calls the collector event with no argument, a table, a number and a string. None of these is
    // userdata, and none may raise an error.
    const auto result = runLuaIn(
        L, "Counter.__gc() Counter.__gc({}) Counter.__gc(5) Counter.__gc('x') return true");
    ASSERT_TRUE(result.ok) << result.error;
}

// A body that finds no object at index 1 ends there: the error names the binding, and the body's
// locals are gone before it is raised.
TEST_F(LuaBinding, AMethodWithoutAnObjectRaisesTheMissingObjectError) {
    // The handle is cut off from the stack Counter, and removal returns 0. Each chunk passes nil,
    // the class table or the cut handle as the object. Each must fail, destroy Watched, and leave
    // value at 0.
    Counter counter;
    tolua_pushusertype(L, &counter, kCounter.luaName());
    lua_setglobal(L, "cut");
    ASSERT_EQ(toluafix_remove_usertype(L, &counter, kCounter.luaName()), 0);
    for (const char* chunk : {"Counter.add(nil, 1)", "Counter:add(1)", "cut:add(1)"}) {
        g_localDestroyed = false;
        const auto result = runLuaIn(L, chunk);
        EXPECT_FALSE(result.ok) << chunk;
        EXPECT_THAT(result.error, EndsWith("invalid 'cobj' in function 'lua_demo_Counter_add'"))
            << chunk;
        EXPECT_TRUE(g_localDestroyed) << chunk;
    }
    EXPECT_EQ(counter.value, 0);
}

// Cutting a handle off that the collector owned leaves the object to whoever destroyed it, and a
// new object at the same address gets a handle of its own.
TEST_F(LuaBinding, ACutOffObjectIsNeitherCollectedNorReachedAgain) {
    // The first removal returns 0 and the second returns -2 for a handle already removed. After
    // that, dropping and collecting the Lua value destroys nothing, so the test owns the Counter
    // and deletes it at the end.
    ASSERT_TRUE(runLuaIn(L, "owned = Counter:new():add(5)").ok);
    lua_getglobal(L, "owned");
    auto* counter = static_cast<Counter*>(tolua_tousertype(L, -1, nullptr));
    lua_pop(L, 1);
    ASSERT_EQ(toluafix_remove_usertype(L, counter, kCounter.luaName()), 0);
    EXPECT_EQ(toluafix_remove_usertype(L, counter, kCounter.luaName()), -2);
    g_countersDestroyed = 0;
    ASSERT_TRUE(runLuaIn(L, "owned = nil collectgarbage() collectgarbage()").ok);
    EXPECT_EQ(g_countersDestroyed, 0);

    // Pushing the same address again must give a working handle, which reads the value 7 set from
    // C++.
    counter->value = 7;
    tolua_pushusertype(L, counter, kCounter.luaName());
    lua_setglobal(L, "again");
    auto result = runLuaIn(L, "return again:get()");
    EXPECT_EQ(result.values, std::vector<std::string>{"7"}) << result.error;
    delete counter;
}

// Only methods marked Static are listed under each type in the registry table, so add, get, stray
// and look are missing and build joins new and zero.
TEST_F(LuaBinding, TheRegistrationsListTheirStaticMethods) {
    addMethods(L, kCounter.luaName(),
               {{"build", lua_demo_Counter_zero, MethodKind::Static}, {"look", demoStray}});
    auto result = runLuaIn(L, std::string("local s = debug.getregistry()['") + kStaticMethods +
                                  "'] local names = {} "
                                  "for type, list in pairs(s) do for name in pairs(list) do "
                                  "names[#names + 1] = type .. ':' .. name end end "
                                  "table.sort(names) return table.concat(names, ' ')");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.values,
              std::vector<std::string>{"demo.Counter:build demo.Counter:new demo.Counter:zero"});
}

// Engine bindings written by hand and those of ScriptHandlerMgr use the same message forms,
// including the -1 count when getInstance is called with a dot.
TEST(EngineBindings, ManualAndHandlerManagerBindingsGiveTheirErrors) {
    HostHarness host;
    struct Case {
        const char* chunk;
        const char* error;
    };
    const Case cases[] = {
        {"cc.Director:getInstance():endToLua(1)",
         "cc.Director:endToLua has wrong number of arguments: 1, was expecting 0 \n"},
        {"cc.Director:getInstance():getScheduler():scheduleScriptFunc(5, 1, false)",
         "invalid arguments in function 'lua_cocos2dx_Scheduler_scheduleScriptFunc'"},
        {"cc.Director:getInstance():getScheduler():unscheduleScriptEntry()",
         "cc.Scheduler:unscheduleScriptEntry has wrong number of arguments: 0, was expecting 1 \n"},
        {"ScriptHandlerMgr:getInstance():registerScriptHandler(cc.Node:create(), 5, 1)",
         "error in function 'registerScriptHandler'.\n     argument #3 is 'number'; "
         "'LUA_FUNCTION' expected.\n"},
        {"ScriptHandlerMgr:getInstance():unregisterScriptHandler(cc.Node:create())",
         "ScriptHandlerMgr:unregisterScriptHandler has wrong number of arguments: 1, was "
         "expecting 2 \n"},
        {"ScriptHandlerMgr.getInstance()",
         "ScriptHandlerMgr:getInstance has wrong number of arguments: -1, was expecting 0\n "},
    };
    for (const Case& c : cases)
        EXPECT_THAT(host.runLua(c.chunk).error, EndsWith(c.error)) << c.chunk;
}
