#!/usr/bin/env bash
# Installs what is missing, builds, and runs the client on the bundled example data.
set -euo pipefail
cd "$(dirname "$0")"
./build.sh
cd examples
exec ../build/bin/client
