#!/usr/bin/env python3
"""The AI sweep over several sets of seeds at once, summed up.

Runs `bench_ai --sweep` for one mode over each set of seeds (in parallel, one process a set),
keeps each set's output in a file of the output folder, and prints per level the stretches of
20 s without progress and the riders with 30 s without progress, the levels failing in each set
and the longest stretch without progress. Files already in the folder are read again with
--summary, without running anything.

    bench/ai/sweepSets.py [--bench build/bench/bench_ai] [--mode race] [--seeds 30]
                          [--sets 610007 910001 ...] [--jobs 2] [--out DIR] [--summary]
"""
import argparse
import collections
import os
import re
import subprocess
import sys

DEFAULT_SETS = [610007, 910001, 333331, 777773, 123457, 246811, 555557, 888887]


def summarise(paths):
    stretches = collections.Counter()
    stalls = collections.Counter()
    failing = []
    longest = (0.0, "")
    for path in paths:
        level = seed = None
        failed = "?"
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                m = re.match(r"^(r[rbw]\d+)\.dat \(", line)
                if m:
                    level = m.group(1)
                    continue
                m = re.match(r"^  seed (\d+)", line)
                if m:
                    seed = m.group(1)
                m = re.search(r"NO PROGRESS ([0-9.]+)s", line)
                if line.startswith("    rider") and m:
                    stalls[level] += 1
                    seconds = float(m.group(1))
                    if seconds > longest[0]:
                        rider = line.split(":")[0].strip()
                        longest = (seconds, f"{level} seed {seed} {rider}")
                m = re.search(r"^  => .*without progress (\d+)", line)
                if m:
                    stretches[level] += int(m.group(1))
                m = re.match(r"^levels failing: (\d+)", line)
                if m:
                    failed = m.group(1)
        failing.append((os.path.basename(path), failed))
    print("level   stretches of 20 s / riders with 30 s without progress")
    for level in sorted(set(stretches) | set(stalls)):
        if stretches[level] or stalls[level]:
            print(f"{level}  {stretches[level]} / {stalls[level]}")
    print(f"all     {sum(stretches.values())} / {sum(stalls.values())}")
    print("levels failing: " + " ".join(f"{name}:{n}" for name, n in failing))
    if longest[0] > 0:
        print(f"longest without progress: {longest[0]:.1f} s ({longest[1]})")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bench", default="build/bench/bench_ai")
    parser.add_argument("--mode", default="race", choices=["race", "war", "ball"])
    parser.add_argument("--seeds", type=int, default=30)
    parser.add_argument("--sets", type=int, nargs="+", default=DEFAULT_SETS)
    parser.add_argument("--jobs", type=int, default=2, help="jobs of each set's process")
    parser.add_argument("--out", default="build/sweeps")
    parser.add_argument("--summary", action="store_true", help="only sum up the files there")
    args = parser.parse_args()

    os.makedirs(args.out, exist_ok=True)
    paths = [os.path.join(args.out, f"{args.mode}{s}.txt") for s in args.sets]
    if not args.summary:
        if not os.access(args.bench, os.X_OK):
            sys.exit(f"sweepSets: no bench_ai at {args.bench} (cmake --preset bench, then build it)")
        running = []
        for seed_set, path in zip(args.sets, paths):
            out = open(path, "w", encoding="utf-8")
            command = [args.bench, "--sweep", "--seeds", str(args.seeds), "--seed", str(seed_set),
                       "--mode", args.mode, "--jobs", str(args.jobs)]
            running.append((subprocess.Popen(command, stdout=out, stderr=subprocess.STDOUT), out))
        for process, out in running:
            process.wait()
            out.close()
    missing = [p for p in paths if not os.path.exists(p)]
    if missing:
        sys.exit("sweepSets: no output in " + ", ".join(missing))
    summarise(paths)


if __name__ == "__main__":
    main()
