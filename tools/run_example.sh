#!/usr/bin/env bash
# Runs the client on the bundled example in a folder of its own: writes the example's game folder
# (mod_launcher/) and the file server's folder (server/) there, starts the HTTP file server and
# the game peer on free loopback ports, writes their addresses into
# mod_launcher/example_peers.json, runs the client in the folder and stops both peers when it
# ends. What the client writes (cache/) stays from one run to the next; logs/ holds the three
# programs' output.
set -euo pipefail

usage() {
    cat <<'EOF'
Usage: run_example.sh <programs folder> <run folder>
       run_example.sh --help

Runs the client on the bundled example, beside its HTTP file server and game peer.

  <programs folder>  where the built client, example_data, example_http and example_peer
                     are (build/bin)
  <run folder>       where the example runs; made when missing. Its mod_launcher/, server/
                     and logs/ are written afresh on each run, and only when this script made
                     them (each holds a file ".run_example"): a folder of one of these names
                     that it did not make stops the run untouched. cache/, the client's
                     writable folder, stays from one run to the next.
EOF
}

fail() {
    echo "run_example.sh: $*" >&2
    exit 2
}

case "${1:-}" in
-h | --help)
    usage
    exit 0
    ;;
esac
if [[ $# -ne 2 ]]; then
    usage >&2
    exit 2
fi

examples=$(cd "$(dirname "$0")/../examples" && pwd)
[[ -d $1 ]] || fail "no programs folder $1"
bin=$(cd "$1" && pwd)
for program in client example_data example_http example_peer; do
    [[ -x $bin/$program ]] || fail "no program $program in $bin (build it first: ./build.sh)"
done
[[ ! -e $2 || -d $2 ]] || fail "$2 is not a folder"
mkdir -p "$2"
cd "$2"

# The folders this script makes carry this file; it removes no other.
marker=.run_example
made=(mod_launcher server logs)
for folder in "${made[@]}"; do
    if [[ -L $folder || (-e $folder && ! -f $folder/$marker) ]]; then
        fail "$PWD/$folder was not made by run_example.sh and stays as it is; remove it" \
            "yourself or choose another run folder"
    fi
done
for folder in "${made[@]}"; do
    rm -rf -- "$folder"
    mkdir "$folder"
    echo "made by tools/run_example.sh, which removes this folder on its next run" \
        > "$folder/$marker"
done
cp -R "$examples/mod_launcher/." mod_launcher/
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
