#pragma once

#include "CCRef.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <string>
#include <vector>

namespace cocos2d {

// One Lua 5.1 state with the engine's Lua interface; releasing the last reference closes it.
class LuaStack : public Ref {
public:
    // A new stack with a fully built state, autoreleased.
    static LuaStack* create();
    ~LuaStack() override;

    lua_State* getLuaState() const { return _state; }

    // Puts "<path>/?.lua;" in front of package.path.
    void addSearchPath(const char* path);
    // Inserts a loader at index 2 of package.loaders.
    void addLuaLoader(lua_CFunction func);

    // What became of a script file that was to run.
    enum class ScriptOutcome { RAN, MISSING, NOT_LOADED, RAISED };

    int executeString(const char* codes);
    // Runs name.lua, else name.luac, else name; 0 when missing, unloadable or failing.
    int executeScriptFile(const char* filename);
    // executeScriptFile that also says whether the file ran; result: its integer result.
    ScriptOutcome runScriptFile(const char* filename, int& result);
    int executeGlobalFunction(const char* functionName);
    void clean();

    void pushInt(int value);
    void pushFloat(float value);
    void pushBoolean(bool value);
    void pushString(const char* value);
    void pushString(const char* value, int length);
    void pushNil();
    void pushObject(Ref* object, const char* typeName);
    // False, with nothing left pushed, when the id names no function.
    bool pushFunctionByHandler(int handler);

    // Protected call of the function below numArgs arguments, with "__G__TRACKBACK__" as
    // error handler when it is a function; the result as an integer.
    int executeFunction(int numArgs);
    // Calls the id's function with the numArgs arguments already pushed; empties the stack.
    int executeFunctionByHandler(int handler, int numArgs);

    // Skips a UTF-8 byte-order mark; 0 on success, else the load error (its message pushed).
    static int luaLoadBuffer(lua_State* L, const char* chunk, int chunkSize, const char* chunkName);

    void removeScriptHandler(int handler);

    // Every stack whose state is open, retired ones included.
    static const std::vector<LuaStack*>& getLiveStacks();

private:
    LuaStack() = default;
    bool init();
    // executeFunction once the function below the arguments is known to be one; raised (when
    // given) says whether the call raised an error.
    int callFunction(int numArgs, bool* raised = nullptr);

    lua_State* _state = nullptr;
    // The name "__G__TRACKBACK__" held in the registry: every protected call looks the global up
    // without making the string again.
    int _tracebackName = LUA_NOREF;
};

} // namespace cocos2d
