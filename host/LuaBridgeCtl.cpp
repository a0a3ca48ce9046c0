#include "LuaBridgeCtl.h"

#include "CCConfiguration.h"
#include "CCLuaEngine.h"
#include "LuaBindingSupport.h"
#include "LuaScriptHandlerMgr.h"
#include "ScriptHost.h"

using namespace luabinding;

LuaBridgeCtl* LuaBridgeCtl::Inst() {
    static LuaBridgeCtl* instance = new LuaBridgeCtl();
    return instance;
}

LuaBridgeCtl::LuaBridgeCtl() {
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

void LuaBridgeCtl::CreateNewState() {
    cocos2d::ScriptHandlerMgr::destroyInstance();
    cocos2d::LuaEngine::getInstance()->resetLuaStack();
    InitScriptHost();
}

namespace {

// A switch number as the scripts give it, the fraction cut off; -1 when it names no switch.
int switchIndex(double number) {
    return number > -1 && number < LuaBridgeCtl::kSwitchCount ? static_cast<int>(number) : -1;
}

int lua_LuaBridgeCtl_CreateNewState(lua_State* L) {
    return run(L, [L] {
        if (argumentCount(L) != 0)
            return Result::wrongCount("LuaBridgeCtl:CreateNewState", argumentCount(L), 0);
        self<LuaBridgeCtl>(L)->CreateNewState();
        return Result::self();
    });
}

int lua_LuaBridgeCtl_Inst(lua_State* L) {
    return run(L, [L] {
        if (argumentCount(L) != 0)
            return Result::wrongCountStatic("LuaBridgeCtl:Inst", argumentCount(L), 0);
        pushObject(L, LuaBridgeCtl::Inst(), "LuaBridgeCtl");
        return Result::values(1);
    });
}

int lua_LuaBridgeCtl_IsInit3rdparty(lua_State* L) {
    return run(L, [L] {
        if (argumentCount(L) != 0)
            return Result::wrongCount("LuaBridgeCtl:IsInit3rdparty", argumentCount(L), 0);
        tolua_pushboolean(L, self<LuaBridgeCtl>(L)->IsInit3rdparty());
        return Result::values(1);
    });
}

int lua_LuaBridgeCtl_Set3rdpartyInited(lua_State* L) {
    return run(L, [L] {
        if (argumentCount(L) != 1)
            return Result::wrongCount("LuaBridgeCtl:Set3rdpartyInited", argumentCount(L), 1);
        self<LuaBridgeCtl>(L)->Set3rdpartyInited(tolua_toboolean(L, 2, 0) != 0);
        return Result::nothing();
    });
}

int lua_LuaBridgeCtl_SetModulesSwitch(lua_State* L) {
    return run(L, [L] {
        if (argumentCount(L) != 2)
            return Result::wrongCount("LuaBridgeCtl:SetModulesSwitch", argumentCount(L), 2);
        const int index = switchIndex(tolua_tonumber(L, 2, 0));
        self<LuaBridgeCtl>(L)->SetModulesSwitch(index, truncateToInt32(tolua_tonumber(L, 3, 0)));
        return Result::nothing();
    });
}

int lua_LuaBridgeCtl_GetModulesSwitch(lua_State* L) {
    return run(L, [L] {
        if (argumentCount(L) != 1)
            return Result::wrongCount("LuaBridgeCtl:GetModulesSwitch", argumentCount(L), 1);
        const int index = switchIndex(tolua_tonumber(L, 2, 0));
        tolua_pushnumber(L, self<LuaBridgeCtl>(L)->GetModulesSwitch(index));
        return Result::values(1);
    });
}

} // namespace

int lua_register_LuaBridgeCtl(lua_State* L) {
    registerClass<LuaBridgeCtl>(L, "LuaBridgeCtl", "",
                                {{"CreateNewState", lua_LuaBridgeCtl_CreateNewState},
                                 {"Inst", lua_LuaBridgeCtl_Inst},
                                 {"IsInit3rdparty", lua_LuaBridgeCtl_IsInit3rdparty},
                                 {"Set3rdpartyInited", lua_LuaBridgeCtl_Set3rdpartyInited},
                                 {"SetModulesSwitch", lua_LuaBridgeCtl_SetModulesSwitch},
                                 {"GetModulesSwitch", lua_LuaBridgeCtl_GetModulesSwitch}});
    return 1;
}
