/*
 * Prepares the file layer and Lua for the client's scripts. InitScriptHost sets the writable and
 * search paths, installs the Lua additions and the script folder, and then calls StartScripts.
 * StartScripts binds the engine, sets the file layer's XXTEA key/sign pairs, initialises the
 * launcher bridge, registers the native modules in table order and runs the main script. A main
 * script that does not run ends the process with status 1 only when there is no window.
 */
#include "ScriptHost.h"

#include "BuildSettings.h"
#include "CCApplication.h"
#include "CCConsole.h"
#include "CCDirector.h"
#include "CCFileUtils.h"
#include "CCGLView.h"
#include "CCLuaEngine.h"
#include "GlobalFunctions.h"
#include "LuaBindingSupport.h"
#include "LuaBridgeCtl.h"
#include "LuaStateAdditions.h"
#include "Win32BridgeCtl.h"
#include "gameStateMgr.h"
#include "lua_LuaSprite.h"
#include "lua_actorCustomMoveTo.h"
#include "lua_cocos2dx_additions.h"
#include "lua_gameEnviroment.h"
#include "lua_hud_module.h"
#include "lua_lightbuffer.h"
#include "lua_native_bridge_ctl.h"
#include "lua_netmessage.h"
#include "lua_network_ctl.h"
#include "lua_scene_module.h"
#include "lua_spine.h"
#include "lua_tile_scene_manager.h"
#include "lua_tools_ui.h"
#include "lua_update_ctl.h"
#include "lua_userdata.h"
#include "lua_win32_bridge_ctl.h"

#include <cstring>

namespace {

// The writable path is the resource root plus this suffix: root /game/ gives /game/cache/, and the
// first search path becomes /game/cache/mod_launcher.
const char kWritableSuffix[] = "cache/";
const char kLauncherFolder[] = "mod_launcher";
// Each search path is also tried with this subfolder inside it.
const char kResolutionOrder[] = "stab/";
const char kScriptFolder[] = "scripts";
const char kMainScript[] = "scripts/main.lua";

using Registration = int (*)(lua_State*);

// One step of the registration table: a block of class registrations inside the global table,
// or one function that opens what it needs itself.
struct RegistrationStep {
    enum class Kind { Block, Function };
    Kind kind;
    // Block steps with one registration leave the second entry null, which the loop skips;
    // Function steps use only the first entry.
    Registration registrations[2];
};

constexpr RegistrationStep::Kind kBlock = RegistrationStep::Kind::Block;
constexpr RegistrationStep::Kind kFunction = RegistrationStep::Kind::Function;

// The native modules in their fixed order; the main script sees every one of them.
// clang-format off
const RegistrationStep kRegistrationSteps[] = {
    {kBlock, {lua_register_netMessage, lua_register_netClient}},
    {kBlock, {lua_register_LuaNetworkController}},
    {kBlock, {lua_register_LightBuffer}},
    {kBlock, {lua_register_gameStateMgr}},
    {kFunction, {register_mmorpg_global_functions}},
    {kBlock, {lua_register_CustomTexture2D, lua_register_UnderLineComponent}},
    {kBlock, {lua_register_UserData}},
    {kBlock, {lua_register_LuaBridgeCtl}},
    {kFunction, {register_all_mmorpg_scene_module}},
    {kBlock, {lua_register_mmorpg_tile_scene_manager_tileSceneManager}},
    {kBlock, {lua_register_httpDownloader}},
    {kBlock, {lua_register_gameEnviroment}},
    {kBlock, {lua_register_NativeBridgeCtl}},
    {kBlock, {lua_register_LabelBatchString, lua_register_LabelBatchNode}},
    {kBlock, {lua_register_ActorMoveTo}},
    {kBlock, {lua_register_LuaSprite}},
    {kBlock, {lua_register_Win32BridgeCtl}},
    {kFunction, {tolua_spine_open}},
};
// clang-format on

void registerModules(lua_State* L) {
    for (const RegistrationStep& step : kRegistrationSteps) {
        if (step.kind == RegistrationStep::Kind::Block) {
            // Each block step opens and closes its own global block, so begin and end stay paired
            // even for a single registration.
            luabinding::beginGlobalBlock(L);
            for (Registration registration : step.registrations) {
                if (registration != nullptr)
                    registration(L);
            }
            luabinding::endGlobalBlock(L);
        } else {
            // Runs outside any block, since such a function opens what it needs itself.
            step.registrations[0](L);
        }
    }
}

// A user who started the client in the wrong folder sees where the main script belongs.
void logMissingMainScript() {
    const cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    std::string folders;
    for (const std::string& searchPath : files->getSearchPaths())
        folders += (folders.empty() ? "" : " and ") + files->resolveSearchPath(searchPath);
    cocos2d::log("Main script not found: looked for %s (then .luac, then no extension) in %s "
                 "(resource root %s)",
                 kMainScript, folders.c_str(), files->getDefaultResourceRootPath().c_str());
}

bool hasWindow() {
    auto* view =
        dynamic_cast<cocos2d::GLViewImpl*>(cocos2d::Director::getInstance()->getOpenGLView());
    // A missing view, a view of another type or a headless view all count as no window.
    return view != nullptr && !view->isHeadless();
}

const char* failureText(cocos2d::LuaStack::ScriptOutcome outcome) {
    switch (outcome) {
    case cocos2d::LuaStack::ScriptOutcome::MISSING:
        return "is missing";
    case cocos2d::LuaStack::ScriptOutcome::NOT_LOADED:
        return "did not load";
    // Any outcome other than the two named reads as an error; only outcomes other than RAN reach
    // here.
    default:
        return "raised an error";
    }
}

// With a window the user reads the log and closes it; without one nothing else would ever end
// the client, so a main script that cannot run ends it with exit status 1.
void runMainScript(cocos2d::LuaEngine* engine) {
    const cocos2d::LuaStack::ScriptOutcome outcome = engine->runScriptFile(kMainScript);
    if (outcome == cocos2d::LuaStack::ScriptOutcome::RAN)
        return;
    // The searched folders are logged even when a window stays open.
    if (outcome == cocos2d::LuaStack::ScriptOutcome::MISSING)
        logMissingMainScript();
    if (hasWindow())
        return;
    cocos2d::log("%s %s and there is no window to close: the client ends with exit status 1",
                 kMainScript, failureText(outcome));
    cocos2d::Application::getInstance()->endWithStatus(1);
}

} // namespace

void InitScriptHost() {
    cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    // The writable path is set first because the first search path is built from it.
    files->setWritablePath(files->getDefaultResourceRootPath() + kWritableSuffix);
    // The copy under the writable path is searched before the plain folder, so a file found there
    // wins.
    files->setSearchPaths({files->getWritablePath() + kLauncherFolder, kLauncherFolder});
    files->setSearchResolutionsOrder({kResolutionOrder});
    InstallLuaStateAdditions();
    install_cocos2dx_lua_additions();
    cocos2d::LuaEngine* engine = cocos2d::LuaEngine::getInstance();
    // Adds the scripts folder to the Lua module search path, so require finds modules there.
    engine->addSearchPath(kScriptFolder);
    StartScripts();
}

void StartScripts() {
    cocos2d::LuaEngine* engine = cocos2d::LuaEngine::getInstance();
    // The engine becomes the script engine before the keys, the bridge and the registrations that
    // follow.
    cocos2d::ScriptEngineManager::getInstance()->setScriptEngine(engine);

    cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    // Key and sign lengths are measured up to the first zero byte.
    files->setXXTEAKeyAndSign(CLIENT_XXTEA_KEY, static_cast<int>(std::strlen(CLIENT_XXTEA_KEY)),
                              CLIENT_XXTEA_SIGN, static_cast<int>(std::strlen(CLIENT_XXTEA_SIGN)));
    files->setXXTEAKeyAndSignDefault(
        CLIENT_XXTEA_DEFAULT_KEY, static_cast<int>(std::strlen(CLIENT_XXTEA_DEFAULT_KEY)),
        CLIENT_XXTEA_DEFAULT_SIGN, static_cast<int>(std::strlen(CLIENT_XXTEA_DEFAULT_SIGN)));
    Win32BridgeCtl::Inst()->Init();

    // Registration targets the engine's current Lua state, which the main script then runs in.
    registerModules(engine->getLuaStack()->getLuaState());
    runMainScript(engine);
}
