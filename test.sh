#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in build/ and once more in
# build-asan/, the sanitizer build (AddressSanitizer with leak checking, UndefinedBehaviorSanitizer),
# where any finding fails the test that shows it. The two runs go side by side.
set -euo pipefail
cd "$(dirname "$0")"
./build.sh
if command -v ccache >/dev/null; then
    export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi
# Its own cache: the build type and settings given to ./build.sh do not reach it.
CC=clang CXX=clang++ cmake -S . -B build-asan -DCLIENT_SANITIZE=ON
cmake --build build-asan -j"$(nproc)"

status=0
(cd build-asan && ctest --output-on-failure -j"$(nproc)" "$@" >ctest.log 2>&1) &
sanitized=$!
(cd build && ctest --output-on-failure -j"$(nproc)" "$@") || status=1
wait "$sanitized" || status=1
echo "== under the sanitizers (build-asan/)"
cat build-asan/ctest.log
exit "$status"
