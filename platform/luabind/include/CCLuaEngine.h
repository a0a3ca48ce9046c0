#pragma once

#include "CCLuaStack.h"
#include "CCScriptSupport.h"

namespace cocos2d {

// What the script host of the client adds to this library, handed down once before the first
// state is built (the client's host/LuaStateAdditions). Without it a state has no `require`
// loader of the file layer and the two operations below give 0.
struct LuaEngineAdditions {
    // The last step of every state build.
    void (*completeState)(LuaStack* stack) = nullptr;
    // Both executeGlobalFunctionWithObject operations; text is null for the one without it.
    int (*executeGlobalFunctionWithObject)(LuaStack* stack, const char* functionName, Ref* object,
                                           const char* typeName, const char* text) = nullptr;
};

// The script engine: a process-wide singleton holding the current Lua stack.
class LuaEngine : public ScriptEngineProtocol {
public:
    // The first call builds the first stack; the engine is never freed.
    static LuaEngine* getInstance();

    LuaStack* getLuaStack() const { return _stack; }

    void addSearchPath(const char* path);
    void addLuaLoader(lua_CFunction func);

    ccScriptType getScriptType() override { return kScriptTypeLua; }
    void removeScriptObjectByObject(Ref* object) override;
    void removeScriptHandler(int handler) override;
    int executeString(const char* codes) override;
    // Runs a script file, then empties the Lua stack.
    int executeScriptFile(const char* filename) override;
    // executeScriptFile that says whether the file ran (LuaStack::runScriptFile).
    LuaStack::ScriptOutcome runScriptFile(const char* filename);
    int executeGlobalFunction(const char* functionName) override;
    int executeGlobalFunctionWithObject(const char* functionName, Ref* object,
                                        const char* typeName) override;
    int executeGlobalFunctionWithObjectAndString(const char* functionName, Ref* object,
                                                 const char* typeName, const char* text) override;
    int executeSchedule(int handler, float dt) override;

    static void setAdditions(const LuaEngineAdditions& additions);
    static const LuaEngineAdditions& getAdditions();

    // Retires the current stack (its state closes when the autorelease pool next drains) and
    // builds a fresh one.
    LuaStack* resetLuaStack();

private:
    LuaEngine() = default;
    void init();

    LuaStack* _stack = nullptr;
};

} // namespace cocos2d
