#!/usr/bin/env bash
# Installs the Debian packages Kandrell needs to build, test and run (as root, or via sudo).
set -euo pipefail
# qt6-wayland: Qt loads its Wayland platform plugin at run time, so a session
# without XWayland needs it although nothing links to it.
packages=(cmake ninja-build g++ qt6-base-dev qt6-translations-l10n qt6-wayland libfbclient2 firebird-dev
          firebird3.0-server firebird3.0-utils iproute2)
# The tests also restore Firebird's own sample database (employee.sql).
case "${1:-}" in
    test) packages+=(firebird3.0-examples) ;;
esac
# The benchmarks also measure start-up on an X server with a window manager.
case "${1:-}" in
    bench) packages+=(xvfb openbox x11-utils libx11-dev) ;;
    package) packages+=(dpkg-dev file lintian desktop-file-utils appstream) ;;
    screenshots) packages+=(xvfb openbox x11-utils) ;;
esac
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
        echo "These Debian packages are missing: ${missing[*]}" >&2
        echo "Installing them needs root, and sudo is not installed. Run this as root, then try again:" >&2
        echo "    apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
        exit 1
    fi
    SUDO=sudo
fi
echo "Installing: ${missing[*]}"
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -q
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
