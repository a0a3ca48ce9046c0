#!/usr/bin/env bash
# Installs what is missing, builds the example's programs (the client, the data tool and the two
# peers; ./test.sh builds the rest), and runs the client on the bundled example data, beside its
# HTTP file server and game peer (tools/run_example.sh). The example runs in build/example/,
# never in the source tree: its game data is written there afresh each time, while what the
# client writes (cache/) stays there from one run to the next.
set -euo pipefail
cd "$(dirname "$0")"
./build.sh --target client --target example_data --target example_http --target example_peer
exec tools/run_example.sh build/bin build/example
