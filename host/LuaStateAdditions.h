#pragma once

// What the client adds to the engine's Lua binding library: the loader that `require` uses,
// the Lua method ScriptHandlerMgr:getObjectHandler, and the two script-engine operations that
// the engine calls (a named global function with an object, and optionally a text).
struct lua_State;

// Hands the additions to the Lua engine; every state built from then on has them. Runs before
// the first state is built; running it again changes nothing.
void InstallLuaStateAdditions();

// The `require` loader: finds a module through the file layer along package.path.
extern "C" int cocos2dx_lua_loader(lua_State* L);
