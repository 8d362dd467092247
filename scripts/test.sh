#!/usr/bin/env bash
# Installs what is missing, builds, starts a private Firebird server, runs
# every test, stops the server. Exits non-zero on any failure.
#   scripts/test.sh              normal build in build/
#   scripts/test.sh --sanitize   AddressSanitizer + UBSan build in build-asan/
set -euo pipefail
cd "$(dirname "$0")/.."
here=$(pwd)

sanitize=OFF
builddir=build
if [ "${1:-}" = "--sanitize" ]; then
    sanitize=ON
    builddir=build-asan
fi

bash scripts/deps.sh test
cmake -S . -B "$builddir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKANDRELL_SANITIZE=$sanitize >/dev/null
cmake --build "$builddir" -j "$(nproc)"

. scripts/session.sh
start_private_server
echo "Private Firebird server on port $KANDRELL_FB_PORT"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/scripts/lsan.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$builddir" --output-on-failure
