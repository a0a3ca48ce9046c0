/*
 * Starts the client's Lua scripting. InitScriptHost sets, once, the file layer's writable path,
 * search paths and resolution order and the Lua search path, then calls StartScripts. StartScripts
 * installs the Lua engine, gives the file layer its keys and signs, registers the native modules
 * into the current Lua state and runs scripts/main.lua.
 */
#include "ScriptHost.h"

#include "BuildSettings.h"
#include "CCFileUtils.h"
#include "CCLuaEngine.h"
#include "LuaBindingSupport.h"
#include "LuaBridgeCtl.h"
#include "gameStateMgr.h"
#include "scene_module.h"

#include <cstring>

namespace {

const char kWritableSuffix[] = "cache/";
const char kLauncherFolder[] = "mod_launcher";
const char kResolutionOrder[] = "stab/";
const char kScriptFolder[] = "scripts";
const char kMainScript[] = "scripts/main.lua";

using Registration = int (*)(lua_State*);

// One step of the registration table: a block of class registrations inside the global table,
// or one function that opens what it needs itself.
struct RegistrationStep {
    enum class Kind { Block, Function };
    Kind kind;
    // A block step holds up to two registrations, and null slots are skipped. A function step uses
    // only its first slot.
    Registration registrations[2];
};

constexpr RegistrationStep::Kind kBlock = RegistrationStep::Kind::Block;

// The native modules in their fixed order; the main script sees every one of them.
const RegistrationStep kRegistrationSteps[] = {
    {kBlock, {lua_register_gameStateMgr}},
    {kBlock, {lua_register_LuaBridgeCtl}},
    {RegistrationStep::Kind::Function, {register_all_mmorpg_scene_module}},
};

void registerModules(lua_State* L) {
    for (const RegistrationStep& step : kRegistrationSteps) {
        if (step.kind == RegistrationStep::Kind::Block) {
            luabinding::beginGlobalBlock(L);
            for (Registration registration : step.registrations) {
                if (registration != nullptr)
                    registration(L);
            }
            luabinding::endGlobalBlock(L);
        } else {
            // Function steps open their own tables, so they run without the block around them.
            step.registrations[0](L);
        }
    }
}

} // namespace

void InitScriptHost() {
    cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    files->setWritablePath(files->getDefaultResourceRootPath() + kWritableSuffix);
    // The writable copy of mod_launcher is listed first, so a file there is found before the
    // bundled one.
    files->setSearchPaths({files->getWritablePath() + kLauncherFolder, kLauncherFolder});
    files->setSearchResolutionsOrder({kResolutionOrder});
    cocos2d::LuaEngine* engine = cocos2d::LuaEngine::getInstance();
    engine->addSearchPath(kScriptFolder);
    StartScripts();
}

void StartScripts() {
    cocos2d::LuaEngine* engine = cocos2d::LuaEngine::getInstance();
    cocos2d::ScriptEngineManager::getInstance()->setScriptEngine(engine);

    cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    // The keys and signs are set before main.lua runs, since the script and everything it loads
    // are read through the file layer.
    files->setXXTEAKeyAndSign(CLIENT_XXTEA_KEY, static_cast<int>(std::strlen(CLIENT_XXTEA_KEY)),
                              CLIENT_XXTEA_SIGN, static_cast<int>(std::strlen(CLIENT_XXTEA_SIGN)));
    files->setXXTEAKeyAndSignDefault(
        CLIENT_XXTEA_DEFAULT_KEY, static_cast<int>(std::strlen(CLIENT_XXTEA_DEFAULT_KEY)),
        CLIENT_XXTEA_DEFAULT_SIGN, static_cast<int>(std::strlen(CLIENT_XXTEA_DEFAULT_SIGN)));

    // Modules are registered before main.lua runs, so the script finds them while it loads.
    registerModules(engine->getLuaStack()->getLuaState());
    engine->executeScriptFile(kMainScript);
}
