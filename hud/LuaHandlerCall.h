#pragma once

#include <initializer_list>

// Calls the Lua function of a handler id on the current Lua stack with number arguments. The
// Lua stack is left as it was found, so a binding further up keeps its values.
void callLuaHandler(int handler, std::initializer_list<float> arguments);
// Releases a handler id.
void releaseLuaHandler(int handler);
// A new id for the function of an existing one; 0 when that names no function.
int copyLuaHandler(int handler);
