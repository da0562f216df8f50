#!/usr/bin/env bash
# Frame pacing measurement: how much of one core the game takes in a match and in the menus
# when its presentations keep to a 60 Hz display, against the same runs with pacing off.
#
#   bench/present/measure_pacing.sh [build directory, default build/release] [seconds, default 10]
#
# Each run is headless on the real clock (SDL's dummy video has no vertical sync, so the
# game's own limiter paces it at the 60 Hz it assumes), on a fresh sample installation, and
# ends by itself after seconds x 60 frames. Its share of a core is the process's processor
# time (user + system) over its wall time. Targets: a match at most 0.15, menus at most 0.1.
set -euo pipefail

build=${1:-build/release}
seconds=${2:-10}
frames=$((seconds * 60))
vesker="$build/vesker"
mkdata="$build/mkdata"
[[ -x $vesker && -x $mkdata ]] || { echo "no vesker/mkdata in $build (build it first)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
VESKER_HEADLESS=1 VESKER_REGISTRY="$work/install.reg" "$mkdata" --install "$work/data" >/dev/null
# Return takes the match's rules box away, so the match itself is measured.
printf '500 key down Return\n600 key up Return\n' >"$work/input.txt"

# run NAME PACING [VAR=VALUE ...]: one run; prints its line of the table.
run() {
    local name=$1 pacing=$2
    shift 2
    cp "$work/install.reg" "$work/run.reg"
    local start end
    start=$(date +%s.%N)
    # Processor time of the child, from bash's own accounting.
    local TIMEFORMAT='%U %S'
    local cpu
    cpu=$({ time env VESKER_HEADLESS=1 VESKER_REGISTRY="$work/run.reg" VESKER_MAX_FRAMES=$frames \
        VESKER_FRAME_PACING=$pacing "$@" "$vesker" >"$work/out.txt" 2>"$work/err.txt"; } 2>&1)
    end=$(date +%s.%N)
    awk -v n="$name" -v p="$pacing" -v c="$cpu" -v s="$start" -v e="$end" -v f="$frames" 'BEGIN {
        split(c, t, " "); wall = e - s; used = t[1] + t[2];
        printf "%-7s pacing=%-3s wall=%6.2fs cpu=%6.2fs core=%5.3f frames/s=%7.1f\n",
               n, p, wall, used, used / wall, f / wall }'
}

echo "vesker: $vesker, $frames frames a run, $(nproc) processors"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
run match 1 VESKER_MATCH="war 1 1" VESKER_INPUT_SCRIPT="$work/input.txt"
run menus 1
run match 0 VESKER_MATCH="war 1 1" VESKER_INPUT_SCRIPT="$work/input.txt"
run menus 0
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
