#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing. Besides the
# libraries the client links: Mesa's EGL and drivers draw without a display (headless runs and
# pixel tests), googletest and benchmark build the tests and benchmarks, and clang with its
# runtimes and llvm (the symbolizer of the reports) make the sanitizer build and fuzz harnesses.
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    liblua5.1-0-dev libtolua++5.1-dev zlib1g-dev rapidjson-dev
    lua-socket-dev lua-filesystem-dev lua-cjson-dev
    libsdl2-dev libcurl4-openssl-dev libssl-dev libfreetype-dev fonts-dejavu-core
    libstb-dev libpng-dev libjpeg62-turbo-dev libpugixml-dev libglm-dev libminizip-dev
    libgl1-mesa-dri libegl1 libegl-mesa0 libgles-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev llvm
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done

if ((${#missing[@]})); then
    sudo=""
    if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
