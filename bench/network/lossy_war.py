#!/usr/bin/env python3
"""Network play on a lossy line: a fixed 600-frame war of three game programs on loopback.

A host and two joiners go through the lobby by its scripted answers and play a war that the
host ends at lockstep frame 600 (VESKER_NET_QUIT_FRAME). The run is repeated with a share of
the datagrams lost at each end (VESKER_DPLAY_DROP). For each loss rate it prints the match's
wall time (from the host's start of the match to its last frame), its ratio to the loss-free
time, the synchronising dialogs shown, and whether every machine ended with the same world
(the summary line's crc=).

    bench/network/lossy_war.py [--build build/release] [--drops 0,0.05,0.2] [--runs 3]

The limits it checks: at 5 % loss at most 1.5 times the loss-free time and no synchronising
dialog; at 20 % at most 3 times; the same crc= everywhere. Exit code 1 when one is missed.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

FRAMES = 600
START_TEXT = "dialog 129: ended with 1"
END_TEXT = "network: the match ends at frame "
LIMITS = {0.05: 1.5, 0.2: 3.0}


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read().decode("latin-1")
    except OSError:
        return ""


def install_tree(build, root):
    data = os.path.join(root, "data")
    registry = os.path.join(root, "install.reg")
    env = dict(os.environ, VESKER_REGISTRY=registry)
    subprocess.run([os.path.join(build, "mkdata"), "--install", data], env=env, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=root)
    return registry


def play(build, registry, root, drop, port, timeout):
    """One match; (seconds, sync dialogs, crcs, ok)."""
    common = {
        "VESKER_HEADLESS": "1", "SDL_VIDEODRIVER": "dummy", "SDL_AUDIODRIVER": "dummy",
        "VESKER_MATCH": "war 1 1", "VESKER_NET_PLAYERS": "3", "VESKER_NET_LEVEL": "2",
        "VESKER_NET_QUIT_FRAME": str(FRAMES), "VESKER_DPLAY_PORT": str(port),
        "VESKER_DPLAY_ENUM_MS": "400", "VESKER_DIALOG_TIMEOUT_MS": "90000",
    }
    if drop > 0:
        common["VESKER_DPLAY_DROP"] = str(drop)
    procs = []
    for index, (role, name) in enumerate((("host", "Ann"), ("join", "Bob"), ("join", "Cy"))):
        run = os.path.join(root, "run-%s-%d" % (name, port))
        os.makedirs(run, exist_ok=True)
        reg = os.path.join(run, "registry.reg")
        shutil.copyfile(registry, reg)
        env = {k: v for k, v in os.environ.items() if not k.startswith("VESKER_")}
        env.update(common, VESKER_REGISTRY=reg, VESKER_NET=role, VESKER_NET_NAME=name)
        out = open(os.path.join(run, "out.txt"), "wb")
        err_path = os.path.join(run, "err.txt")
        err = open(err_path, "wb")
        procs.append((subprocess.Popen([os.path.join(build, "vesker")], env=env, stdout=out,
                                       stderr=err, cwd=run), out, err, err_path))
        if index == 0:
            until = time.monotonic() + 60
            while "network: hosting" not in read(err_path) and time.monotonic() < until:
                time.sleep(0.01)
    host_err = procs[0][3]
    started = ended = None
    until = time.monotonic() + timeout
    while time.monotonic() < until:
        text = read(host_err)
        if started is None and START_TEXT in text:
            started = time.monotonic()
        if started is not None and END_TEXT in text:
            ended = time.monotonic()
            break
        if procs[0][0].poll() is not None:
            break
        time.sleep(0.005)
    for p, out, err, _ in procs:
        try:
            p.wait(timeout=max(1, until - time.monotonic()))
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()
        out.close()
        err.close()
    crcs, syncs, frames_ok = [], 0, True
    for p, out, _, err_path in procs:
        summary = [l for l in read(out.name).splitlines() if l.startswith("match mode=")]
        crc = re.search(r"crc=([0-9a-f]+)", summary[-1]) if summary else None
        crcs.append(crc.group(1) if crc else "-")
        text = read(err_path)
        syncs += text.count("dialog 130: ended")
        frames_ok &= (END_TEXT + str(FRAMES)) in text
    ok = started is not None and ended is not None and frames_ok and len(set(crcs)) == 1 \
        and "-" not in crcs
    return (ended - started if ok else float("nan")), syncs, crcs, ok


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(here, "..", "..", "build", "release"))
    parser.add_argument("--drops", default="0,0.05,0.2")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--timeout", type=float, default=300)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    drops = [float(d) for d in args.drops.split(",")]
    if 0.0 not in drops:
        drops.insert(0, 0.0)
    root = tempfile.mkdtemp(prefix="vesker-lossy-war-")
    registry = install_tree(build, root)
    port = 52000 + (os.getpid() % 200) * 24
    results = {}
    for drop in drops:
        for run in range(args.runs):
            port += 24
            results.setdefault(drop, []).append(play(build, registry, root, drop, port,
                                                     args.timeout))
    base = sorted(r[0] for r in results[0.0])[len(results[0.0]) // 2]
    failed = False
    print("| loss | match wall time (s), median of %d | ratio | sync dialogs | same crc= |"
          % args.runs)
    print("|---|---|---|---|---|")
    for drop in drops:
        times = sorted(r[0] for r in results[drop])
        median = times[len(times) // 2]
        syncs = sum(r[1] for r in results[drop])
        same = all(r[3] for r in results[drop])
        ratio = median / base if base else float("nan")
        limit = LIMITS.get(drop)
        miss = not same or (limit is not None and not ratio <= limit) or \
            (drop == 0.05 and syncs > 0)
        failed |= miss
        print("| %g %% | %.2f (%s) | %.2f%s | %d | %s |" % (
            drop * 100, median, ", ".join("%.2f" % t for t in times), ratio,
            " (limit %.1f)" % limit if limit else "", syncs,
            "yes" if same else "NO: " + "; ".join(",".join(r[2]) for r in results[drop])))
    shutil.rmtree(root, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
