#!/usr/bin/env bash
# Runs one command against a private server of its own that keeps accounts
# in two user managers (scripts/fbserver.sh start <root> legacy); stopped after.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
root=$(mktemp -d /tmp/kandrell-fb-legacy.XXXXXX)
trap 'bash "$here/scripts/fbserver.sh" stop "$root"; rm -rf "$root"' EXIT
eval "$(bash "$here/scripts/fbserver.sh" start "$root" legacy)"
"$@"
