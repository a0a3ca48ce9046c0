#pragma once

// The client's side of the one binding shape (LuaBinding.h): every class of the client is a
// global Lua table named like the native class, and its binding functions are named
// "lua_mmorpg_<module>_<class>_<method>", as in
//
//   const BoundClass kNetClient = clientClass("netmessage", "netClient");
//
//   int lua_mmorpg_netmessage_netClient_Connect(lua_State* L) {
//       return bind(L, kNetClient, __func__, [L](Call& call) { ... });
//   }
//
// so that its errors name "netClient:Connect" and 'lua_mmorpg_netmessage_netClient_Connect'.
#include "LuaBinding.h"

namespace luabinding {

// A class of the client bound in the Lua module `module`.
BoundClass clientClass(const char* module, const char* className);

// A registration block that has entered the global table.
void beginGlobalBlock(lua_State* L);
void endGlobalBlock(lua_State* L);

} // namespace luabinding
