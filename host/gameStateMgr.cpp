#include "gameStateMgr.h"

#include "CCLuaEngine.h"
#include "LuaBindingSupport.h"

using namespace luabinding;

gameStateMgr* gameStateMgr::Inst() {
    static gameStateMgr* instance = new gameStateMgr();
    return instance;
}

void gameStateMgr::NotifyState(int state) const {
    if (handler == kNoHandler)
        return;
    if (cocos2d::ScriptEngineManager::getInstance()->getScriptEngine() == nullptr)
        return;
    cocos2d::LuaStack* stack = cocos2d::LuaEngine::getInstance()->getLuaStack();
    stack->pushInt(state);
    stack->executeFunctionByHandler(handler, 1);
}

namespace {

int lua_gameStateMgr_RegisterLuaHandler(lua_State* L) {
    return run(L, [L] {
        if (argumentCount(L) != 1)
            return Result::wrongCount("gameStateMgr:RegisterLuaHandler", argumentCount(L), 1);
        self<gameStateMgr>(L)->RegisterLuaHandler(toluafix_ref_function(L, 2, 0));
        return Result::self();
    });
}

int lua_gameStateMgr_Inst(lua_State* L) {
    return run(L, [L] {
        if (argumentCount(L) != 0)
            return Result::wrongCountStatic("gameStateMgr:Inst", argumentCount(L), 0);
        pushObject(L, gameStateMgr::Inst(), "gameStateMgr");
        return Result::values(1);
    });
}

} // namespace

int lua_register_gameStateMgr(lua_State* L) {
    registerClass<gameStateMgr>(L, "gameStateMgr", "",
                                {{"RegisterLuaHandler", lua_gameStateMgr_RegisterLuaHandler},
                                 {"Inst", lua_gameStateMgr_Inst}});
    return 1;
}
