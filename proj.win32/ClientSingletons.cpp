/*
 * Resets each client singleton through its own static reset call, one after another; none of the
 * calls returns a result that is checked.
 */
#include "ClientSingletons.h"

#include "LuaBridgeCtl.h"
#include "LuaNetworkController.h"
#include "UserData.h"
#include "Win32BridgeCtl.h"
#include "aiManager.h"
#include "gameEnviroment.h"
#include "gameStateMgr.h"

void ResetClientSingletons() {
    LuaBridgeCtl::ResetInst();
    gameStateMgr::ResetInst();
    gameEnviroment::ResetInst();
    UserData::Cleanup();
    Win32BridgeCtl::ResetInst();
    LuaNetworkController::ResetInst();
    aiManager::ResetInst();
}
