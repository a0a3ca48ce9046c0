#!/usr/bin/env bash
# Runs the client on the bundled example in a folder of its own: writes the example's game folder
# (mod_launcher/) and the file server's folder (server/) there, starts the HTTP file server and
# the game peer on free loopback ports, writes their addresses into
# mod_launcher/example_peers.json, runs the client in the folder and stops both peers when it
# ends. What the client writes (cache/) stays from one run to the next; logs/ holds the three
# programs' output. Usage: run_example.sh <folder of the built programs> <folder to run in>
set -euo pipefail
examples=$(cd "$(dirname "$0")/../examples" && pwd)
bin=$(cd "$1" && pwd)
mkdir -p "$2"
cd "$2"
rm -rf mod_launcher server logs
cp -R "$examples/mod_launcher" .
mkdir -p logs
"$bin/example_data" mod_launcher server

peers=()
stop_peers() {
    local pid
    for pid in "${peers[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${peers[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap stop_peers EXIT
"$bin/example_http" server logs/http.address > logs/http.log 2>&1 &
peers+=($!)
"$bin/example_peer" logs/peer.port > logs/peer.log 2>&1 &
peers+=($!)

# Both write their address once they listen.
for _ in $(seq 100); do
    [[ -s logs/http.address && -s logs/peer.port ]] && break
    sleep 0.1
done
if [[ ! -s logs/http.address || ! -s logs/peer.port ]]; then
    echo "the example's peers did not start; see $PWD/logs" >&2
    exit 1
fi
printf '{"files": "%s", "game_host": "127.0.0.1", "game_port": %s}\n' \
    "$(cat logs/http.address)" "$(cat logs/peer.port)" > mod_launcher/example_peers.json

echo "example folder: $PWD (writable folder: $PWD/cache/, logs: $PWD/logs/)"
"$bin/client" 2>&1 | tee logs/client.log
