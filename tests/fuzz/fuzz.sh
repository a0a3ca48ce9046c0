#!/usr/bin/env bash
# Runs the fuzz harnesses of the sanitizer build on seed corpora from the tests' fixture writers.
# Usage: tests/fuzz/fuzz.sh [--bin DIR] [--seconds S] [--runs N] [--workers W] [HARNESS...]
#   --bin DIR     where the harnesses are built (build-asan/bin)
#   --seconds S   how long each harness runs (60 when --runs is not given; ctest runs each
#                 briefly this way)
#   --runs N      executions per harness, shared among the workers; given with --seconds,
#                 whichever comes first ends it
#   --workers W   processes per harness (1)
#   HARNESS       a harness's name, such as sixbit for DIR/fuzz_sixbit; without names every
#                 harness runs
# Findings go to build-asan/fuzz-findings/; the exit status is non-zero when there is one. The
# corpus each harness grows is kept in build-asan/fuzz-corpus/<harness>/ for later runs.
set -euo pipefail
usage() {
    sed -n '3,/^[^#]/s/^# \{0,1\}//p' "$0"
}
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
bin="$source_dir/build-asan/bin"
seconds=""
workers=1
runs=0
harnesses=()
while (($#)); do
    case "$1" in
    --bin | --seconds | --runs | --workers)
        if (($# < 2)); then
            usage >&2
            exit 2
        fi
        ;;&
    --bin) bin="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --workers) workers="$2"; shift 2 ;;
    -h | --help) usage; exit 0 ;;
    -*) usage >&2; exit 2 ;;
    *) harnesses+=("$1"); shift ;;
    esac
done
if ((${#harnesses[@]} == 0)); then
    harnesses=(sixbit frames tilemap grid chunkgrid settings launcher font sheet tilescene skeleton atlas manifest zip image richtext)
fi

limit=()
if [[ -n $seconds ]]; then
    limit=(-max_total_time="$seconds")
elif ((runs == 0)); then
    limit=(-max_total_time=60)
fi

for name in "${harnesses[@]}"; do
    if [[ ! -x "$bin/fuzz_$name" ]]; then
        echo "fuzz.sh: no harness $bin/fuzz_$name (built by the sanitizer build)" >&2
        exit 2
    fi
done

work="$(dirname "$bin")"
# The harnesses write their files under a temporary folder: in memory when the machine has one.
if [[ -d /dev/shm && -w /dev/shm ]]; then
    export TMPDIR=/dev/shm
fi
# Fresh memory is not filled and the freed-memory quarantine is smaller, which makes the harnesses
# much faster; overflows and use after free within an input are still caught. Options already
# set come after these, so they win.
export ASAN_OPTIONS="max_malloc_fill_size=0:quarantine_size_mb=64${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
findings="$work/fuzz-findings"
mkdir -p "$findings"
seeds="$(mktemp -d)"
trap 'rm -rf "$seeds"' EXIT
"$bin/fuzz_seeds" "$seeds"

# A finding ends the process that meets it; UBSan and ASan already stop at their first report.
status=0
for name in "${harnesses[@]}"; do
    corpus="$work/fuzz-corpus/$name"
    mkdir -p "$corpus"
    logs="$work/fuzz-logs/$name"
    rm -rf "$logs"
    mkdir -p "$logs"
    pids=()
    for ((w = 0; w < workers; w++)); do
        each=()
        if ((runs > 0)); then
            each=(-runs=$(((runs + workers - 1) / workers)))
        fi
        "$bin/fuzz_$name" "${limit[@]}" "${each[@]}" -timeout=60 -rss_limit_mb=4096 \
            -print_final_stats=1 -artifact_prefix="$findings/$name-" -seed=$((RANDOM + w)) \
            "$corpus" "$seeds/$name" >"$logs/$w.log" 2>&1 &
        pids+=($!)
    done
    failed=0
    for pid in "${pids[@]}"; do
        wait "$pid" || failed=1
    done
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$logs"/*.log |
        awk '{ total += $1 } END { print total + 0 }')
    if ((failed)); then
        status=1
        echo "fuzz_$name: FINDING after $executions executions (logs in $logs, inputs in $findings)"
        tail -n 40 "$logs"/*.log
    else
        echo "fuzz_$name: $executions executions, no finding"
    fi
done
exit "$status"
