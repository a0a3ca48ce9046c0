/*
 * Gives every Lua state the engine builds a require loader that finds files through the engine's
 * file layer, plus the Lua method ScriptHandlerMgr:getObjectHandler. InstallLuaStateAdditions
 * hands two functions to LuaEngine. One is completeState, which adds the loader and the method to
 * a new state. The other is executeGlobalFunctionWithObject, which calls a named global with an
 * object. The loader turns a module name into a path, tries each package.path entry in turn
 * through findInEntry, and loads the first file found as a chunk.
 */
#include "LuaStateAdditions.h"

#include "CCFileUtils.h"
#include "CCLuaEngine.h"
#include "LuaBinding.h"
#include "LuaScriptHandlerMgr.h"

#include <string>

using cocos2d::FileUtils;
using cocos2d::LuaStack;
using cocos2d::ScriptHandlerMgr;
using namespace luabinding;

namespace {

const char kBytecodeExt[] = ".luac";
const char kSourceExt[] = ".lua";

bool cutSuffix(std::string& text, const std::string& suffix) {
    if (text.size() < suffix.size() ||
        text.compare(text.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    text.resize(text.size() - suffix.size());
    return true;
}

// A final ".luac", else a final ".lua", cut off.
void cutLuaExtension(std::string& name) {
    if (!cutSuffix(name, kBytecodeExt))
        cutSuffix(name, kSourceExt);
}

// The file that a package.path entry names for the module, or "" when none exists.
std::string findInEntry(std::string entry, const std::string& name) {
    // The leading "./" is dropped and the entry's own extension is cut, so the candidates below
    // can add each extension themselves.
    if (entry.compare(0, 2, "./") == 0)
        entry.erase(0, 2);
    cutLuaExtension(entry);
    // The next "?" is looked for from one character past the inserted name.
    for (size_t pos = entry.find('?'); pos != std::string::npos;
         pos = entry.find('?', pos + name.size() + 1))
        entry.replace(pos, 1, name);
    FileUtils* files = FileUtils::getInstance();
    // Example: entry "src/?.lua" with name "ui/main" gives "src/ui/main". That is tried as
    // "src/ui/main.lua", then "src/ui/main.luac", then with no extension.
    for (const std::string& candidate : {entry + kSourceExt, entry + kBytecodeExt, entry}) {
        if (files->isFileExist(candidate))
            return candidate;
    }
    return "";
}

const BoundClass kHandlerManager("ScriptHandlerMgr", "ScriptHandlerMgr",
                                 "tolua_Cocos2d_ScriptHandlerMgr_");

// The Lua function of the handler type of the object's last entry, or nil.
int tolua_Cocos2d_ScriptHandlerMgr_getObjectHandler00(lua_State* L) {
    return bind(L, kHandlerManager, __func__, [L](Call& call) {
        tolua_Error err;
        if (!tolua_isusertype(L, 1, kHandlerManager.luaName(), 0, &err) ||
            !tolua_isusertype(L, 2, "cc.Ref", 0, &err))
            return call.typeError("#ferror in function 'getObjectHandler'.", err);
        // The manager is replaced at every restart: the current one answers.
        if (tolua_tousertype(L, 1, nullptr) == nullptr)
            return call.typeError("invalid 'scriptHanlderMgr' in function "
                                  "'tolua_Cocos2d_ScriptHandlerMgr_getObjectHandler00'\n",
                                  err);
        ScriptHandlerMgr* manager = ScriptHandlerMgr::getInstance();
        void* object = tolua_tousertype(L, 2, nullptr);
        // The handler type looked up is the first field of the object's last entry. A null object,
        // or one with no entries, gives 0.
        const auto* handlers = object != nullptr ? manager->getObjectHandlers(object) : nullptr;
        const int handler = handlers == nullptr || handlers->empty()
                                ? 0
                                : manager->getObjectHandler(object, handlers->back().first);
        // The value stored for the ref is pushed. When it is not a function, nil goes on top of
        // it, so the returned top value is nil.
        if (handler != 0)
            toluafix_get_function_by_refid(L, handler);
        if (handler == 0 || !lua_isfunction(L, -1))
            lua_pushnil(L);
        return call.returnValues(1);
    });
}

void completeState(LuaStack* stack) {
    // This runs for each new state. It adds the require loader and puts getObjectHandler into the
    // manager class's Lua table.
    stack->addLuaLoader(cocos2dx_lua_loader);
    addMethods(stack->getLuaState(), kHandlerManager.luaName(),
               {{"getObjectHandler", tolua_Cocos2d_ScriptHandlerMgr_getObjectHandler00}});
}

// Calls the global function with the object (and the text, when there is one) on the current
// stack; 0 when no such function exists or the call fails.
int executeGlobalFunctionWithObject(LuaStack* stack, const char* functionName, cocos2d::Ref* object,
                                    const char* typeName, const char* text) {
    lua_State* L = stack->getLuaState();
    // The global is looked up on every call, so a script may define or replace it at any time.
    lua_getglobal(L, functionName);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return 0;
    }
    stack->pushObject(object, typeName);
    if (text != nullptr)
        stack->pushString(text);
    // One or two arguments are passed, depending on whether there is text, and executeFunction's
    // result is returned.
    const int result = stack->executeFunction(text != nullptr ? 2 : 1);
    // clean resets the Lua stack after the call.
    stack->clean();
    return result;
}

} // namespace

void InstallLuaStateAdditions() {
    cocos2d::LuaEngineAdditions additions;
    additions.completeState = completeState;
    additions.executeGlobalFunctionWithObject = executeGlobalFunctionWithObject;
    cocos2d::LuaEngine::setAdditions(additions);
}

extern "C" int cocos2dx_lua_loader(lua_State* L) {
    // The extension is cut before dots become slashes. Example: "ui.main.lua" becomes "ui/main",
    // not "ui/main/lua".
    std::string name = luaL_checkstring(L, 1);
    cutLuaExtension(name);
    for (char& c : name) {
        if (c == '.')
            c = '/';
    }

    lua_getglobal(L, "package");
    lua_getfield(L, -1, "path");
    // When package.path is missing or not a string, no entry is searched. Returning no value then
    // lets require try its other loaders.
    const std::string searchPath = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 2);

    std::string chunkName;
    // Entries are split at ';', and the loop stops at the first entry that names an existing file.
    for (size_t begin = 0; begin < searchPath.size() && chunkName.empty();) {
        size_t end = searchPath.find(';', begin);
        if (end == std::string::npos)
            end = searchPath.size();
        chunkName = findInEntry(searchPath.substr(begin, end - begin), name);
        begin = end + 1;
    }
    if (chunkName.empty())
        return 0;

    cocos2d::Data data = FileUtils::getInstance()->getDataFromFile(chunkName, 1);
    // A file that was found but gives no data also returns no value.
    if (data.isNull())
        return 0;
    // The chunk is named by its path, so messages about it show that path.
    LuaStack::luaLoadBuffer(L, reinterpret_cast<const char*>(data.getBytes()),
                            static_cast<int>(data.getSize()), chunkName.c_str());
    return 1;
}
