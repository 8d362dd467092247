#!/usr/bin/env bash
# Runs every test function of every test binary alone, each against a fresh
# private server, and lists those that fail.
#   scripts/alone.sh <builddir> [server root] [binary...]
set -uo pipefail
cd "$(dirname "$0")/.."
builddir=${1:-build}
root=${2:-/tmp/kandrell-alone}
shift 2 2>/dev/null || shift $#
binaries=("$@")
[ ${#binaries[@]} -gt 0 ] || binaries=($(ls -d "$builddir"/tests/tst_* | grep -v _autogen))
builddir=$(cd "$builddir" && pwd)
for i in "${!binaries[@]}"; do binaries[$i]=$(realpath "${binaries[$i]}"); done
failed=0
for bin in "${binaries[@]}"; do
    for fn in $(QT_QPA_PLATFORM=offscreen "$bin" -functions | sed 's/()$//'); do
        eval "$(bash scripts/fbserver.sh start "$root")"
        if ! (cd "$builddir" && QT_QPA_PLATFORM=offscreen timeout -s KILL 600 "$bin" "$fn" >"$root.log" 2>&1); then
            echo "FAIL $(basename "$bin") $fn"; grep -E "FAIL!|Loc:" "$root.log" | head -4
            failed=$((failed + 1))
        else
            echo "pass $(basename "$bin") $fn"
        fi
        bash scripts/fbserver.sh stop "$root" >/dev/null 2>&1
        rm -rf "$root"
    done
done
echo "$failed failed"
[ "$failed" -eq 0 ]
