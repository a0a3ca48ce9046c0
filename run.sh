#!/usr/bin/env bash
# Installs what is missing, builds, and runs the client on the bundled example data.
# The example runs in build/example/, never in the source tree: its game data is copied there
# afresh each time, while what it writes (cache/) stays there from one run to the next.
set -euo pipefail
cd "$(dirname "$0")"
./build.sh
mkdir -p build/example
rm -rf build/example/mod_launcher
cp -R examples/mod_launcher build/example/
mkdir -p build/example/mod_launcher/art
build/bin/example_art build/example/mod_launcher/art
cd build/example
exec ../bin/client
