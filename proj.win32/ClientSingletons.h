#pragma once

// Puts every singleton of the client that has been made back to the state it was made in: the
// module switches, the state notice, the settings record, the settings-file cache, the launcher
// bridge, the Lua network controller and the path requests. A client that starts after another in
// the same process starts from there; a Lua-state restart keeps them all. Not while an
// asynchronous path search runs (the director's reset ends the task pool's work).
void ResetClientSingletons();
