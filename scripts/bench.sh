#!/usr/bin/env bash
# Builds optimised, starts a private Firebird server and runs the benchmarks.
# Each compares Kandrell with the leanest client doing the same work in the
# same process (paired runs, order alternating) and prints both medians, the
# median of the paired ratios and whether the target is met. Start-up is
# measured under Xvfb with a window manager against a bare Qt program.
set -euo pipefail
cd "$(dirname "$0")/.."
here=$(pwd)
bash scripts/deps.sh bench
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
# At most four jobs: the machine may be shared.
cmake --build build-release -j 4
. scripts/session.sh
start_private_server

for b in bench_userlist bench_matrix bench_grants bench_filter bench_footprint; do
    echo "== $b"
    QT_QPA_PLATFORM=offscreen "build-release/bench/$b"
done

echo "== start-up"
start_x_display 1280x1024x24
# Against the same windows made of plain Qt widgets (the target), and for
# scale against the two windows empty.
for bare in bench_bare_qt bench_bare_qt_empty; do
    echo "-- reference: $bare"
    env -u QT_QPA_PLATFORM DISPLAY="$display" build-release/bench/bench_startup_probe "Połączenie" 21 \
        "$here/build-release/kandrell" "$here/build-release/bench/$bare" 2>/dev/null
done
