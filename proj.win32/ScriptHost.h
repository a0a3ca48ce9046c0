#pragma once

// Script-host start-up: file-layer paths, the Lua engine, the native classes, "scripts/main.lua".
// Runs at launch and again at every Lua-state restart.
void InitScriptHost();
// The second half of the start-up: script engine, key/sign pairs, launcher file, registrations
// and the main script.
void StartScripts();
