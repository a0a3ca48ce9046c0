/*
 * Holds one Lua handler id and calls it with a state number, and exposes Inst and
 * RegisterLuaHandler to Lua. Scripts fetch the instance and set the handler; native code then
 * calls NotifyState, which pushes the state and runs the handler.
 */
#include "gameStateMgr.h"

#include "CCLuaEngine.h"
#include "LuaBinding.h"

using namespace luabinding;

gameStateMgr* gameStateMgr::Inst() {
    // A function-local static, so the instance is made once on the first call.
    static gameStateMgr* instance = new gameStateMgr();
    return instance;
}

void gameStateMgr::NotifyState(int state) const {
    if (handler == kNoHandler)
        return;
    // Without a script engine there is no Lua stack to call into.
    if (cocos2d::ScriptEngineManager::getInstance()->getScriptEngine() == nullptr)
        return;
    cocos2d::LuaStack* stack = cocos2d::LuaEngine::getInstance()->getLuaStack();
    stack->pushInt(state);
    // The 1 is the argument count: only the state pushed above.
    stack->executeFunctionByHandler(handler, 1);
}

namespace {

// Hand-written: the handler argument is not tested; a value that is no function gives id 0.
const BoundClass kStateMgr("gameStateMgr", "gameStateMgr", "lua_gameStateMgr_");

int lua_gameStateMgr_RegisterLuaHandler(lua_State* L) {
    return bind(L, kStateMgr, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        // Stack index 2 because index 1 holds the gameStateMgr object.
        call.object<gameStateMgr>()->RegisterLuaHandler(toluafix_ref_function(L, 2, 0));
        return call.returnSelf();
    });
}

int lua_gameStateMgr_Inst(lua_State* L) {
    return bind(L, kStateMgr, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongStaticCount(0);
        return call.returnObject(gameStateMgr::Inst(), kStateMgr.luaName());
    });
}

} // namespace

int lua_register_gameStateMgr(lua_State* L) {
    registerClass<gameStateMgr>(L, kStateMgr, "",
                                {{"RegisterLuaHandler", lua_gameStateMgr_RegisterLuaHandler},
                                 {"Inst", lua_gameStateMgr_Inst, MethodKind::Static}});
    return 1;
}
