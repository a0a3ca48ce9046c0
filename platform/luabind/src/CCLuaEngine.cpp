/*
 * Runs Lua for the engine through one process-wide LuaEngine that owns a current LuaStack. Most
 * calls forward to that stack and then empty the Lua stack with clean(), so no values pile up
 * between calls. Calls that pass an object go through the hook installed with setAdditions and
 * return 0 when no hook is installed. When an object dies, its userdata is cut off in every live
 * stack and its handler ids are released.
 */
#include "CCLuaEngine.h"

#include "LuaScriptHandlerMgr.h"
#include "tolua_fix.h"

namespace cocos2d {

namespace {
// Created on first use; setAdditions replaces every hook at once by assignment, so later
// getAdditions calls see the new set.
LuaEngineAdditions& additions() {
    static LuaEngineAdditions installed;
    return installed;
}
} // namespace

void LuaEngine::setAdditions(const LuaEngineAdditions& installed) {
    additions() = installed;
}

const LuaEngineAdditions& LuaEngine::getAdditions() {
    return additions();
}

// Created and initialised on the first call, then never deleted.
LuaEngine* LuaEngine::getInstance() {
    static LuaEngine* instance = nullptr;
    if (instance == nullptr) {
        instance = new LuaEngine();
        instance->init();
    }
    return instance;
}

void LuaEngine::init() {
    // create() returns an autoreleased stack; this retain is the engine's own reference and keeps
    // the stack alive past the pool drain.
    _stack = LuaStack::create();
    _stack->retain();
}

void LuaEngine::addSearchPath(const char* path) {
    _stack->addSearchPath(path);
}

void LuaEngine::addLuaLoader(lua_CFunction func) {
    _stack->addLuaLoader(func);
}

void LuaEngine::removeScriptObjectByObject(Ref* object) {
    // Every live stack, not just the current one, because the object may have been pushed into a
    // state that resetLuaStack has since replaced.
    for (LuaStack* stack : LuaStack::getLiveStacks())
        toluafix_remove_ccobject(stack->getLuaState(), object);
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(object);
}

void LuaEngine::removeScriptHandler(int handler) {
    _stack->removeScriptHandler(handler);
}

int LuaEngine::executeString(const char* codes) {
    const int result = _stack->executeString(codes);
    _stack->clean();
    return result;
}

int LuaEngine::executeScriptFile(const char* filename) {
    const int result = _stack->executeScriptFile(filename);
    _stack->clean();
    return result;
}

LuaStack::ScriptOutcome LuaEngine::runScriptFile(const char* filename) {
    int result = 0;
    // Only the outcome is returned; the script's integer result is dropped.
    const LuaStack::ScriptOutcome outcome = _stack->runScriptFile(filename, result);
    _stack->clean();
    return outcome;
}

int LuaEngine::executeGlobalFunction(const char* functionName) {
    const int result = _stack->executeGlobalFunction(functionName);
    _stack->clean();
    return result;
}

int LuaEngine::executeGlobalFunctionWithObject(const char* functionName, Ref* object,
                                               const char* typeName) {
    auto call = getAdditions().executeGlobalFunctionWithObject;
    return call != nullptr ? call(_stack, functionName, object, typeName, nullptr) : 0;
}

int LuaEngine::executeGlobalFunctionWithObjectAndString(const char* functionName, Ref* object,
                                                        const char* typeName, const char* text) {
    auto call = getAdditions().executeGlobalFunctionWithObject;
    return call != nullptr ? call(_stack, functionName, object, typeName, text) : 0;
}

int LuaEngine::executeSchedule(int handler, float dt) {
    // executeFunctionByHandler moves the handler's function below dt and clears the whole stack
    // afterwards, so no clean() is needed here.
    _stack->pushFloat(dt);
    return _stack->executeFunctionByHandler(handler, 1);
}

LuaStack* LuaEngine::resetLuaStack() {
    // The engine's reference goes with the autorelease pool, after the caller has returned.
    _stack->autorelease();
    // The fresh stack serves every later call; the old one stays in the live list until it is
    // destroyed.
    init();
    return _stack;
}

} // namespace cocos2d
