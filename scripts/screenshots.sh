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
. scripts/session.sh
start_private_server
start_x_display 1280x900x24
mkdir -p docs/screenshots
env -u QT_QPA_PLATFORM DISPLAY="$display" KANDRELL_SCREENSHOTS="$here/docs/screenshots" build/tests/tour_screenshots
ls -l docs/screenshots
