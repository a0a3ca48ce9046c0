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

# LeakSanitizer's own tracer (clang 14) now and then crashes as a test program exits, after its
# tests passed ("LeakSanitizer has encountered a fatal error"): such a run says nothing of the
# test. When every failure is one of these, the failed tests run once more; any other stands.
sanitized_tests() {
    cd build-asan
    ctest --output-on-failure -j"$(nproc)" "$@" >ctest.log 2>&1 && return 0
    local failed tracer
    failed=$(sed -n '/^The following tests FAILED:/,$p' ctest.log | grep -c ' - ' || true)
    tracer=$(grep -c 'LeakSanitizer has encountered a fatal error' ctest.log || true)
    ((failed > 0 && tracer == failed)) || return 1
    echo "== again, the tests whose run LeakSanitizer's tracer broke" >>ctest.log
    ctest --output-on-failure --rerun-failed >>ctest.log 2>&1
}

status=0
sanitized_tests "$@" &
sanitized=$!
(cd build && ctest --output-on-failure -j"$(nproc)" "$@") || status=1
wait "$sanitized" || status=1
echo "== under the sanitizers (build-asan/)"
cat build-asan/ctest.log
exit "$status"
