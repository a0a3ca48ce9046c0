#!/usr/bin/env bash
# Installs what is missing and builds into build/: every program, or only those named with
# --target (run.sh builds only the example's). The other arguments go to the CMake configure
# step (-DNAME=VALUE settings are kept in build/CMakeCache.txt for every later build).
#   ./build.sh [--target NAME]... [-DNAME=VALUE]...
set -euo pipefail
cd "$(dirname "$0")"
configure=()
targets=()
while (($#)); do
    case "$1" in
    --target)
        if (($# < 2)); then
            echo "usage: ./build.sh [--target NAME]... [-DNAME=VALUE]..." >&2
            exit 2
        fi
        targets+=("$2")
        shift 2
        ;;
    *) configure+=("$1"); shift ;;
    esac
done
./deps.sh
launcher=()
# Worktrees and rebuilds share compiled objects when ccache is installed.
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# No build type here: the cache keeps the one given once, and CMakeLists.txt sets the default.
cmake -S . -B build "${launcher[@]}" "${configure[@]}"
cmake --build build -j"$(nproc)" ${targets[@]+--target "${targets[@]}"}
