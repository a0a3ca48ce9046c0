/*
 * Keeps one LuaBridgeCtl for the process, holding the module switches and the third-party flag,
 * and exposes it to Lua as the class LuaBridgeCtl. The object is made by the first Inst call,
 * fills its switches in setFirstValues and hands itself to netClient as its netModuleSwitches;
 * ResetInst runs that filling again. Each Lua method goes through bind with kBridgeCtl, checks its
 * argument count and calls the matching member. CreateNewState rebuilds the Lua state, runs the
 * stored start-up again and counts how deeply such restarts nest.
 */
#include "LuaBridgeCtl.h"

#include "CCConfiguration.h"
#include "CCLuaEngine.h"
#include "LuaBinding.h"
#include "LuaScriptHandlerMgr.h"
#include "netClient.h"

#include <algorithm>
#include <iterator>

using namespace luabinding;

namespace {
LuaBridgeCtl* s_instance = nullptr;
}

// Made on the first call; every later call returns the same object.
LuaBridgeCtl* LuaBridgeCtl::Inst() {
    if (s_instance == nullptr)
        s_instance = new LuaBridgeCtl();
    return s_instance;
}

// Before the first Inst call this does nothing. Neither nestedRestarts nor scriptHostStart is
// touched.
void LuaBridgeCtl::ResetInst() {
    if (s_instance != nullptr)
        s_instance->setFirstValues();
}

LuaBridgeCtl::LuaBridgeCtl() {
    setFirstValues();
    // netClient gets this object as its netModuleSwitches, so it reads the values that
    // GetModulesSwitch returns.
    netClient::SetModuleSwitches(this);
}

void LuaBridgeCtl::setFirstValues() {
    inited3rdparty = false;
    std::fill(std::begin(switches), std::end(switches), 0);
    // Switch 4 holds 1 or 0 for the device's ETC2 support. Switches 5 and 7 start at 3 and 1, and
    // every other switch starts at 0.
    switches[4] = cocos2d::Configuration::getInstance()->supportsETC2() ? 1 : 0;
    switches[5] = 3;
    switches[7] = 1;
}

void LuaBridgeCtl::SetModulesSwitch(int index, int32_t value) {
    if (index >= 0 && index < kSwitchCount)
        switches[index] = value;
}

int32_t LuaBridgeCtl::GetModulesSwitch(int index) const {
    return index >= 0 && index < kSwitchCount ? switches[index] : 0;
}

bool LuaBridgeCtl::CreateNewState() {
    // The count goes up before the start-up runs and down after it returns, so it counts only
    // restarts still on the native stack. A main script that restarts again arrives here with the
    // count already raised.
    if (nestedRestarts >= kMaxNestedRestarts)
        return false;
    ++nestedRestarts;
    // The old state's handler manager is dropped before the Lua stack is reset.
    cocos2d::ScriptHandlerMgr::destroyInstance();
    cocos2d::LuaEngine::getInstance()->resetLuaStack();
    // When no start-up has been set, the new state runs no main script.
    if (scriptHostStart != nullptr)
        scriptHostStart();
    --nestedRestarts;
    return true;
}

namespace {

// Hand-written: arguments are read without type tests and no conversion error is raised.
const BoundClass kBridgeCtl("LuaBridgeCtl", "LuaBridgeCtl", "lua_LuaBridgeCtl_");

// A switch number as the scripts give it, the fraction cut off; -1 when it names no switch.
int switchIndex(double number) {
    // Example: 3.7 gives 3 and -0.5 gives 0, because the cast cuts toward zero. Both 64 and -1
    // give -1, and NaN fails both tests, so it also gives -1.
    return number > -1 && number < LuaBridgeCtl::kSwitchCount ? static_cast<int>(number) : -1;
}

int lua_LuaBridgeCtl_CreateNewState(lua_State* L) {
    return bind(L, kBridgeCtl, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        // This returns false only once kMaxNestedRestarts restarts are nested.
        if (!call.object<LuaBridgeCtl>()->CreateNewState())
            return call.error("LuaBridgeCtl:CreateNewState: restarts nested too deeply (a main "
                              "script that a restart ran restarts again)");
        return call.returnSelf();
    });
}

int lua_LuaBridgeCtl_Inst(lua_State* L) {
    return bind(L, kBridgeCtl, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongStaticCount(0);
        // The singleton is pushed under the class's Lua name; it is made here if no earlier call
        // made it.
        return call.returnObject(LuaBridgeCtl::Inst(), kBridgeCtl.luaName());
    });
}

int lua_LuaBridgeCtl_IsInit3rdparty(lua_State* L) {
    return bind(L, kBridgeCtl, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnBoolean(call.object<LuaBridgeCtl>()->IsInit3rdparty());
    });
}

int lua_LuaBridgeCtl_Set3rdpartyInited(lua_State* L) {
    return bind(L, kBridgeCtl, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        // Argument 2, the one after the object, is read as a boolean with false as its default.
        call.object<LuaBridgeCtl>()->Set3rdpartyInited(tolua_toboolean(L, 2, 0) != 0);
        return call.returnNothing();
    });
}

int lua_LuaBridgeCtl_SetModulesSwitch(lua_State* L) {
    return bind(L, kBridgeCtl, __func__, [L](Call& call) {
        if (call.count() != 2)
            return call.wrongCount(2);
        // An index outside 0..63 becomes -1, which SetModulesSwitch ignores.
        const int index = switchIndex(tolua_tonumber(L, 2, 0));
        call.object<LuaBridgeCtl>()->SetModulesSwitch(index,
                                                      number_to_int32(tolua_tonumber(L, 3, 0)));
        return call.returnNothing();
    });
}

int lua_LuaBridgeCtl_GetModulesSwitch(lua_State* L) {
    return bind(L, kBridgeCtl, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        const int index = switchIndex(tolua_tonumber(L, 2, 0));
        // A bad index reads as 0, the same as a switch that holds 0.
        return call.returnNumber(call.object<LuaBridgeCtl>()->GetModulesSwitch(index));
    });
}

} // namespace

int lua_register_LuaBridgeCtl(lua_State* L) {
    // Inst is the only static method; the other five act on the object passed as self.
    registerClass<LuaBridgeCtl>(L, kBridgeCtl, "",
                                {{"CreateNewState", lua_LuaBridgeCtl_CreateNewState},
                                 {"Inst", lua_LuaBridgeCtl_Inst, MethodKind::Static},
                                 {"IsInit3rdparty", lua_LuaBridgeCtl_IsInit3rdparty},
                                 {"Set3rdpartyInited", lua_LuaBridgeCtl_Set3rdpartyInited},
                                 {"SetModulesSwitch", lua_LuaBridgeCtl_SetModulesSwitch},
                                 {"GetModulesSwitch", lua_LuaBridgeCtl_GetModulesSwitch}});
    // registerModules in ScriptHost ignores this result.
    return 1;
}
