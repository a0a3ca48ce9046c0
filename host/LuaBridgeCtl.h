#pragma once

#include "netModuleSwitches.h"

#include <cstdint>

struct lua_State;

// The scripts' module switches and inited flag, kept across Lua-state restarts.
class LuaBridgeCtl : public netModuleSwitches {
public:
    static constexpr int kSwitchCount = 64;

    static LuaBridgeCtl* Inst();
    // Puts the switches and the flag, once made, back to the values they were made with, for a
    // client that starts after another in the same process. A Lua-state restart keeps them.
    static void ResetInst();

    bool IsInit3rdparty() const { return inited3rdparty; }
    void Set3rdpartyInited(bool inited) { inited3rdparty = inited; }
    // Numbers outside 0..63 change nothing and read as 0.
    void SetModulesSwitch(int index, int32_t value);
    int32_t GetModulesSwitch(int index) const override;

    // The script-host start-up that a restart runs again; the start-up hands it down.
    void SetScriptHostStart(void (*start)()) { scriptHostStart = start; }
    // Restarts run from main scripts that restarts ran, nested this deep, refuse to restart
    // again: each level holds a whole Lua state and its start-up on the native stack, and a main
    // script that always restarts would otherwise overflow that stack.
    static constexpr int kMaxNestedRestarts = 100;
    // Restarts the whole Lua state; the caller's state closes at the end of the frame. False,
    // with nothing done, past kMaxNestedRestarts nested restarts.
    bool CreateNewState();

private:
    LuaBridgeCtl();
    void setFirstValues();

    void (*scriptHostStart)() = nullptr;
    int nestedRestarts = 0;
    bool inited3rdparty = false;
    int32_t switches[kSwitchCount] = {};
};

int lua_register_LuaBridgeCtl(lua_State* L);
