#!/usr/bin/env bash
# Starts a private Firebird server with a small sample (a few accounts, tables
# with privileges, some with grant option), runs Kandrell under Xvfb with a
# window manager through its first steps, and saves a picture of the main
# window, the user editor and the privileges window in docs/screenshots/.
set -euo pipefail
cd "$(dirname "$0")/.."
here=$(pwd)
bash scripts/deps.sh screenshots
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build -j "$(nproc)" --target tour_screenshots
root=$(mktemp -d /tmp/kandrell-fb.XXXXXX)
xpids=()
cleanup() {
    for p in "${xpids[@]}"; do kill "$p" 2>/dev/null || true; done
    bash "$here/scripts/fbserver.sh" stop "$root"
    rm -rf "$root"
}
trap cleanup EXIT
eval "$(bash scripts/fbserver.sh start "$root")"
display=:$(( 90 + RANDOM % 100 ))
Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
xpids+=($!)
for _ in $(seq 1 50); do DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
DISPLAY=$display openbox >/dev/null 2>&1 &
xpids+=($!)
sleep 1
mkdir -p docs/screenshots
env -u QT_QPA_PLATFORM DISPLAY="$display" KANDRELL_SCREENSHOTS="$here/docs/screenshots" build/tests/tour_screenshots
ls -l docs/screenshots
