#pragma once

#include <string>

namespace cocos2d {

class Ref;

enum ccScriptType { kScriptTypeNone = 0, kScriptTypeLua };

// What the engine asks of a script engine.
class ScriptEngineProtocol {
public:
    virtual ~ScriptEngineProtocol() = default;

    virtual ccScriptType getScriptType() { return kScriptTypeNone; }
    // An engine object is being destroyed: cut it off from every script reference.
    virtual void removeScriptObjectByObject(Ref* object) = 0;
    virtual void removeScriptHandler(int handler) = 0;
    virtual int executeString(const char* codes) = 0;
    virtual int executeScriptFile(const char* filename) = 0;
    virtual int executeGlobalFunction(const char* functionName) = 0;
    // Call a global function with an object pushed under a Lua type name (and a text);
    // 0 when no such global function exists.
    virtual int executeGlobalFunctionWithObject(const char* functionName, Ref* object,
                                                const char* typeName) = 0;
    virtual int executeGlobalFunctionWithObjectAndString(const char* functionName, Ref* object,
                                                         const char* typeName,
                                                         const char* text) = 0;
    // A scheduled script function's tick.
    virtual int executeSchedule(int handler, float dt) = 0;
};

class ScriptEngineManager {
public:
    static ScriptEngineManager* getInstance();
    static void destroyInstance();

    ScriptEngineProtocol* getScriptEngine() const { return _scriptEngine; }
    // Handing over the engine that is already set keeps it.
    void setScriptEngine(ScriptEngineProtocol* engine);
    void removeScriptEngine();

private:
    ScriptEngineProtocol* _scriptEngine = nullptr;
};

} // namespace cocos2d
