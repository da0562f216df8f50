#!/usr/bin/env bash
# Runs every fuzz target of the fuzz preset's build at once, each for SECONDS (default 600)
# over its own working corpus (started from the seeds the build wrote), and prints per
# target the executions, the corpus size and the faults found. Exit status 1 when any target
# found a fault. Extra arguments go to every target (for example -fork=2 -ignore_crashes=1);
# VESKER_FUZZ_TARGETS (names, space-separated) runs only those.
#   cmake --preset fuzz && cmake --build --preset fuzz && tools/run-fuzzers.sh [SECONDS] [ARGS]
set -uo pipefail

seconds=${1:-600}
shift || true
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/fuzz/fuzz
if [[ ! -d $build/seeds ]]; then
    echo "run-fuzzers: no fuzz build in $build (cmake --preset fuzz && cmake --build --preset fuzz)" >&2
    exit 2
fi
out=$build/runs
mkdir -p "$out"

declare -A pids
for program in "$build"/fuzz_*; do
    name=${program##*/fuzz_}
    [[ $name == seeds || ! -x $program ]] && continue
    [[ -n ${VESKER_FUZZ_TARGETS:-} && " $VESKER_FUZZ_TARGETS " != *" $name "* ]] && continue
    corpus=$out/$name/corpus
    artifacts=$out/$name/artifacts
    mkdir -p "$corpus" "$artifacts"
    args=(-max_total_time="$seconds" -timeout=25 -close_fd_mask=1
          -artifact_prefix="$artifacts/" -print_final_stats=1)
    [[ -f $build/seeds/$name.dict ]] && args+=(-dict="$build/seeds/$name.dict")
    (cd "$out/$name" && exec "$program" "${args[@]}" "$@" "$corpus" "$build/seeds/$name" \
        >"$out/$name/log" 2>&1) &
    pids[$name]=$!
done

status=0
printf '%-12s %12s %8s %7s %s\n' target executions corpus faults log
for name in $(printf '%s\n' "${!pids[@]}" | sort); do
    wait "${pids[$name]}"
    log=$out/$name/log
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' |
           awk '{ s += $1 } END { print s + 0 }')
    faults=$(find "$out/$name/artifacts" -type f \( -name 'crash-*' -o -name 'leak-*' \
             -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
    corpus=$(find "$out/$name/corpus" -type f | wc -l)
    printf '%-12s %12s %8s %7s %s\n' "$name" "$runs" "$corpus" "$faults" "$log"
    ((faults > 0)) && status=1
done
exit $status
