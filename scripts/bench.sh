#!/usr/bin/env bash
# Builds optimised, starts a private Firebird server and runs the benchmarks,
# each printing Kandrell's median beside a reference tool's and their ratio.
set -euo pipefail
cd "$(dirname "$0")/.."
here=$(pwd)
bash scripts/deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-release -j "$(nproc)"
root=$(mktemp -d /tmp/kandrell-fb.XXXXXX)
trap 'bash "$here/scripts/fbserver.sh" stop "$root"; rm -rf "$root"' EXIT
eval "$(bash scripts/fbserver.sh start "$root")"
export QT_QPA_PLATFORM=offscreen
for b in bench_userlist bench_matrix bench_grants; do
    echo "== $b"
    "build-release/bench/$b"
done
