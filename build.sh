#!/usr/bin/env bash
# Installs what is missing and builds everything into build/; arguments go to the CMake
# configure step (-DNAME=VALUE settings are kept in build/CMakeCache.txt).
set -euo pipefail
cd "$(dirname "$0")"
./deps.sh
launcher=()
# Worktrees and rebuilds share compiled objects when ccache is installed.
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@"
cmake --build build -j"$(nproc)"
