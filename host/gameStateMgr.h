#pragma once

struct lua_State;

// The one Lua function told when the game enters the background (0) and returns (1).
class gameStateMgr {
public:
    static constexpr int kNoHandler = -1;
    static constexpr int kEnteredBackground = 0;
    static constexpr int kEnteringForeground = 1;

    static gameStateMgr* Inst();
    // Forgets the handler of the instance, once made, for a client that starts after another in
    // the same process. A Lua-state restart keeps it.
    static void ResetInst();

    // The new id replaces the one held; the previous function is not called again.
    void RegisterLuaHandler(int id) { handler = id; }
    int GetLuaHandler() const { return handler; }
    // Calls the handler with the state; nothing without a handler or a script engine.
    void NotifyState(int state) const;

private:
    gameStateMgr() = default;

    int handler = kNoHandler;
};

int lua_register_gameStateMgr(lua_State* L);
