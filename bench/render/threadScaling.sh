#!/usr/bin/env bash
# The arena frame at 1, 2, 4 and 8 band threads and at the renderer's choice (0), ours alone
# (BM_ArenaOurs, 640 x 480, 16 bits), pinned to a fixed set of CPUs, in rounds that run every
# setting once in turn so that each sees the same load. Prints each round's median frames and
# then, per setting, the median of the rounds (lowest-highest round) and its ratio to one
# thread's median.
#
#   bench/render/threadScaling.sh [bench_render] [cpus] [rounds] [busy]
#
# bench_render defaults to build/bench/bench_render (cmake --preset bench), cpus to 0-7, rounds to 5; busy > 0
# starts that many spinning processes pinned to the same CPUs for the runs (a machine whose
# cores are all taken by others), and stops them at the end.
set -euo pipefail
bench="${1:-build/bench/bench_render}"
cpus="${2:-0-7}"
rounds="${3:-5}"
busy="${4:-0}"
settings=(1 2 4 8 0)
spinners=()
stop_spinners() {
    for pid in "${spinners[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap stop_spinners EXIT
for ((i = 0; i < busy; ++i)); do
    taskset -c "$cpus" sh -c 'while :; do :; done' &
    spinners+=("$!")
done
declare -A results
for ((r = 1; r <= rounds; ++r)); do
    line="round $r (load $(cut -d' ' -f1 /proc/loadavg)):"
    for t in "${settings[@]}"; do
        ms=$(taskset -c "$cpus" "$bench" \
            --benchmark_filter="BM_ArenaOurs/bits:16/width:640/detail:1/threads:$t\$" \
            --benchmark_min_time=1 2>/dev/null |
            sed -nE 's/.*median_ms=([0-9.]+).*/\1/p')
        results[$t]+="$ms "
        line+=" $t:$ms"
    done
    echo "$line"
done
one=$(echo "${results[1]}" | tr ' ' '\n' | sed '/^$/d' | sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}')
for t in "${settings[@]}"; do
    echo "${results[$t]}" | tr ' ' '\n' | sed '/^$/d' | sort -g |
        awk -v t="$t" -v one="$one" '{v[NR]=$1} END {
            m = v[int((NR+1)/2)];
            printf "threads %s: median %.3f ms (%.3f-%.3f), %.2f of one thread\n", t, m, v[1], v[NR], m / one }'
done
