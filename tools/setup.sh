#!/usr/bin/env bash
# Installs the Debian packages Vesker needs: with --play only what building the game, mkdata
# and netpatch (the release preset) and playing need; without it also everything testing,
# measuring and fuzzing need.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

play_only=0
case "${1:-}" in
    "") ;;
    --play) play_only=1 ;;
    *)
        echo "usage: tools/setup.sh [--play]" >&2
        exit 2
        ;;
esac

packages=(
    # build
    cmake ninja-build g++ pkg-config
    # platform stand-ins
    libsdl2-dev libsdl2-ttf-dev fonts-dejavu-core libsndfile1-dev libenet-dev libpng-dev libx11-dev
    # movies
    libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
    # sample data generation
    espeak-ng
)
if ((!play_only)); then
    packages+=(
        # source checks (.ci/run)
        clang-format
        # tests and benchmarks
        libgtest-dev libgmock-dev libbenchmark-dev libosmesa6-dev
        # desktop tests: a real X server, a window manager, real input events, screen pictures
        xvfb xdotool openbox imagemagick
        # fuzz targets (the fuzz preset: clang with libFuzzer and the sanitizer runtimes)
        clang libclang-rt-dev
    )
fi

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
    exit 0
fi

echo "setup: installing ${missing[*]}" >&2
if [[ $(id -u) -eq 0 ]]; then
    sudo=()
else
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
log=$(mktemp)
if ! { "${sudo[@]}" apt-get update -q && \
       "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
    tail -30 "$log" >&2
    echo "setup: package installation failed (full log in $log)" >&2
    exit 1
fi
rm -f "$log"
echo "setup: done" >&2
