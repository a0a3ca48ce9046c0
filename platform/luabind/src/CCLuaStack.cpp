/*
 * Wraps one Lua state per LuaStack. init opens the standard libraries, builds the binding tables
 * in a fixed order, runs the installed completeState hook, and only then adds the stack to the
 * live list that the engine walks when an object dies. Scripts and handlers run through
 * callFunction, which calls under the global traceback function when one exists. It logs failures
 * that no handler sees and turns the single result into an int. The call pops the function, its
 * arguments, the result and any handler, so callers only clear leftovers.
 */
#include "CCLuaStack.h"

#include "CCLuaEngine.h"

#include "CCConsole.h"
#include "CCFileUtils.h"
#include "LuaBasicConversions.h"
#include "LuaScriptHandlerMgr.h"
#include "lua_cocos2dx_auto.hpp"
#include "lua_module_register.h"
#include "tolua_fix.h"

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include <algorithm>
#include <cstring>

namespace cocos2d {

namespace {
// Stacks in creation order; each is appended at the end of init and erased in the destructor after
// its state is closed.
std::vector<LuaStack*>& liveStacks() {
    static std::vector<LuaStack*> stacks;
    return stacks;
}

int luaNoOp(lua_State*) {
    return 0;
}

// error() with a table or nil gives no text; the log says what was raised instead.
std::string errorText(lua_State* L, int index) {
    const char* text = lua_tostring(L, index);
    if (text != nullptr)
        return text;
    // For example, error({}) is logged as "(error object is a table value)".
    return std::string("(error object is a ") + luaL_typename(L, index) + " value)";
}

bool endsWith(const std::string& text, const std::string& suffix) {
    // Only the tail is compared; text shorter than the suffix never matches.
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}
} // namespace

const std::vector<LuaStack*>& LuaStack::getLiveStacks() {
    return liveStacks();
}

// The caller gets an autoreleased stack and must retain it to keep it.
LuaStack* LuaStack::create() {
    auto* stack = new LuaStack();
    stack->init();
    stack->autorelease();
    return stack;
}

LuaStack::~LuaStack() {
    // Live until closed: the finalizers that the close runs may destroy objects that later ones
    // still reach, and those must be cut off here too.
    if (_state != nullptr)
        lua_close(_state);
    auto& stacks = liveStacks();
    stacks.erase(std::remove(stacks.begin(), stacks.end(), this), stacks.end());
}

bool LuaStack::init() {
    _state = luaL_newstate();
    luaL_openlibs(_state);
    toluafix_open(_state);
    lua_pushliteral(_state, "__G__TRACKBACK__");
    // The global's name, not the function, is stored. callFunction looks the name up on every
    // call, so a script may define or replace the handler at any time.
    _tracebackName = luaL_ref(_state, LUA_REGISTRYINDEX);

    // print and release_print take anything and print nothing.
    static const luaL_Reg globalFunctions[] = {
        {"print", luaNoOp}, {"release_print", luaNoOp}, {nullptr, nullptr}};
    lua_getglobal(_state, "_G");
    luaL_register(_state, nullptr, globalFunctions);
    lua_pop(_state, 1);

    // The map is process-wide and shared with other live stacks; it is emptied before this state's
    // registrations run.
    g_luaType.clear();
    register_all_cocos2dx(_state);
    tolua_opengl_open(_state);
    register_all_cocos2dx_manual(_state);
    register_all_cocos2dx_module_manual(_state);
    register_all_cocos2dx_math_manual(_state);
    register_all_cocos2dx_experimental(_state);
    register_all_cocos2dx_experimental_manual(_state);
    register_glnode_manual(_state);
    lua_module_register(_state);
    register_all_cocos2dx_deprecated(_state);
    register_all_cocos2dx_manual_deprecated(_state);
    tolua_script_handler_mgr_open(_state);

    // The hook sees the finished state, after every built-in registration including the handler
    // manager's class.
    if (LuaEngine::getAdditions().completeState != nullptr)
        LuaEngine::getAdditions().completeState(this);
    // Listed only after a complete build.
    liveStacks().push_back(this);
    return true;
}

void LuaStack::addSearchPath(const char* path) {
    lua_getglobal(_state, "package");
    lua_getfield(_state, -1, "path");
    const char* current = lua_tostring(_state, -1);
    // The new directory goes first, so its files win over earlier entries: "res" on "./?.lua"
    // gives "res/?.lua;./?.lua". With no current path the result ends in a bare semicolon.
    lua_pushfstring(_state, "%s/?.lua;%s", path, current != nullptr ? current : "");
    lua_setfield(_state, -3, "path");
    lua_pop(_state, 2);
}

void LuaStack::addLuaLoader(lua_CFunction func) {
    if (func == nullptr)
        return;
    lua_getglobal(_state, "package");
    lua_getfield(_state, -1, "loaders");
    // Move entries 2..n up one place, then put func at 2.
    lua_pushcfunction(_state, func);
    // With four loaders, i runs 5, 4, 3, copying t[4] to t[5], t[3] to t[4] and t[2] to t[3]. That
    // frees index 2, so func runs right after the preload searcher and before the file searchers.
    for (int i = static_cast<int>(lua_objlen(_state, -2)) + 1; i > 2; --i) {
        lua_rawgeti(_state, -2, i - 1);
        lua_rawseti(_state, -3, i);
    }
    lua_rawseti(_state, -2, 2);
    lua_pop(_state, 2);
}

int LuaStack::executeString(const char* codes) {
    // A chunk that fails to compile is logged and returns 0, the same as a chunk that returns 0.
    if (luaL_loadstring(_state, codes) != 0) {
        log("[LUA ERROR] %s", lua_tostring(_state, -1));
        lua_pop(_state, 1);
        return 0;
    }
    return executeFunction(0);
}

int LuaStack::executeScriptFile(const char* filename) {
    int result = 0;
    runScriptFile(filename, result);
    return result;
}

LuaStack::ScriptOutcome LuaStack::runScriptFile(const char* filename, int& result) {
    result = 0;
    static const std::string kBytecodeExt = ".luac";
    static const std::string kSourceExt = ".lua";
    std::string name = filename != nullptr ? filename : "";
    // Any ".luac" cuts the name there, so "a.luac" and "a.luac.bak" both become "a". Otherwise a
    // trailing ".lua" is dropped.
    const size_t luac = name.rfind(kBytecodeExt);
    if (luac != std::string::npos)
        name = name.substr(0, luac);
    else if (endsWith(name, kSourceExt))
        name = name.substr(0, name.size() - kSourceExt.size());

    FileUtils* files = FileUtils::getInstance();
    // Source is preferred over bytecode; if neither exists, the bare name goes to
    // fullPathForFilename unchanged.
    if (files->isFileExist(name + kSourceExt))
        name += kSourceExt;
    else if (files->isFileExist(name + kBytecodeExt))
        name += kBytecodeExt;

    const std::string fullPath = files->fullPathForFilename(name);
    // An empty full path means the file could not be found.
    if (fullPath.empty())
        return ScriptOutcome::MISSING;
    Data data = files->getDataFromFile(fullPath, 0);
    // An empty file is an empty chunk: nothing runs, and nothing failed.
    if (data.isNull())
        return files->getFileSize(fullPath) == 0 ? ScriptOutcome::RAN : ScriptOutcome::NOT_LOADED;
    // luaLoadBuffer has already logged the compile error; only the message is popped here.
    if (luaLoadBuffer(_state, reinterpret_cast<const char*>(data.getBytes()),
                      static_cast<int>(data.getSize()), fullPath.c_str()) != 0) {
        lua_pop(_state, 1);
        return ScriptOutcome::NOT_LOADED;
    }
    bool raised = false;
    result = callFunction(0, &raised);
    return raised ? ScriptOutcome::RAISED : ScriptOutcome::RAN;
}

int LuaStack::executeGlobalFunction(const char* functionName) {
    lua_getglobal(_state, functionName);
    // A missing or non-function global returns 0 without calling anything.
    if (!lua_isfunction(_state, -1)) {
        lua_pop(_state, 1);
        return 0;
    }
    return executeFunction(0);
}

void LuaStack::clean() {
    lua_settop(_state, 0);
}

void LuaStack::pushInt(int value) {
    lua_pushinteger(_state, value);
}

void LuaStack::pushFloat(float value) {
    lua_pushnumber(_state, value);
}

void LuaStack::pushBoolean(bool value) {
    lua_pushboolean(_state, value ? 1 : 0);
}

void LuaStack::pushString(const char* value) {
    lua_pushstring(_state, value);
}

void LuaStack::pushString(const char* value, int length) {
    lua_pushlstring(_state, value, static_cast<size_t>(length));
}

void LuaStack::pushNil() {
    lua_pushnil(_state);
}

void LuaStack::pushObject(Ref* object, const char* typeName) {
    // The object's first push stores its reference id in _luaID, and later pushes reuse it.
    toluafix_pushusertype_ccobject(_state, static_cast<int>(object->_ID), &object->_luaID, object,
                                   typeName);
}

bool LuaStack::pushFunctionByHandler(int handler) {
    // On true the function is left on top for the caller to call; on false nothing is left.
    toluafix_get_function_by_refid(_state, handler);
    if (!lua_isfunction(_state, -1)) {
        lua_pop(_state, 1);
        return false;
    }
    return true;
}

int LuaStack::executeFunction(int numArgs) {
    // The function sits below its numArgs arguments; when it is not a function, it and the
    // arguments are popped together.
    if (!lua_isfunction(_state, -(numArgs + 1))) {
        lua_pop(_state, numArgs + 1);
        return 0;
    }
    return callFunction(numArgs);
}

int LuaStack::callFunction(int numArgs, bool* raised) {
    const int functionIndex = -(numArgs + 1);
    int traceback = 0;
    lua_rawgeti(_state, LUA_REGISTRYINDEX, _tracebackName);
    lua_gettable(_state, LUA_GLOBALSINDEX);
    if (!lua_isfunction(_state, -1)) {
        lua_pop(_state, 1);
    } else {
        // Puts the handler below the function. With two arguments the stack f, a1, a2, tb becomes
        // tb, f, a1, a2, and tb's absolute index is gettop() + functionIndex = top - 3.
        lua_insert(_state, functionIndex - 1);
        traceback = lua_gettop(_state) + functionIndex;
    }

    // One result is always kept, so the pops below have a fixed count.
    if (lua_pcall(_state, numArgs, 1, traceback) != 0) {
        // When a handler ran, the error is left to it and not logged here.
        if (traceback == 0)
            log("[LUA ERROR] %s", errorText(_state, -1).c_str());
        lua_pop(_state, traceback == 0 ? 1 : 2);
        if (raised != nullptr)
            *raised = true;
        return 0;
    }

    // Numbers and numeric strings give their integer value ("5" gives 5), true gives 1, and nil,
    // tables and other strings give 0.
    int result = 0;
    if (lua_isnumber(_state, -1))
        result = static_cast<int>(lua_tointeger(_state, -1));
    else if (lua_isboolean(_state, -1))
        result = lua_toboolean(_state, -1);
    lua_pop(_state, traceback == 0 ? 1 : 2);
    return result;
}

int LuaStack::executeFunctionByHandler(int handler, int numArgs) {
    int result = 0;
    toluafix_get_function_by_refid(_state, handler);
    if (lua_isfunction(_state, -1)) {
        if (numArgs > 0)
            lua_insert(_state, -(numArgs + 1));
        result = callFunction(numArgs);
    }
    // Clears the whole stack, including any values the caller pushed before the arguments.
    lua_settop(_state, 0);
    return result;
}

int LuaStack::luaLoadBuffer(lua_State* L, const char* chunk, int chunkSize, const char* chunkName) {
    // Skips a UTF-8 byte order mark, which the Lua parser would otherwise reject.
    if (chunkSize >= 3 && static_cast<unsigned char>(chunk[0]) == 0xEF &&
        static_cast<unsigned char>(chunk[1]) == 0xBB &&
        static_cast<unsigned char>(chunk[2]) == 0xBF) {
        chunk += 3;
        chunkSize -= 3;
    }
    const int result = luaL_loadbuffer(L, chunk, static_cast<size_t>(chunkSize), chunkName);
    if (result != 0)
        log("[LUA ERROR] load \"%s\": %s", chunkName, lua_tostring(L, -1));
    return result;
}

void LuaStack::removeScriptHandler(int handler) {
    toluafix_remove_function_by_refid(_state, handler);
}

} // namespace cocos2d
