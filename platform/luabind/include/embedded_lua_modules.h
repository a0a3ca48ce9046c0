#pragma once

#include <cstddef>

// Lua modules compiled into the binary, so that no Lua path is needed at run time.
struct EmbeddedLuaModule {
    const char* name;
    const char* chunkName;
    const char* source;
    size_t size;
};

extern const EmbeddedLuaModule kEmbeddedLuaModules[];
extern const size_t kEmbeddedLuaModuleCount;
