#!/usr/bin/env bash
# Installs the Debian packages Kandrell needs to build, test and run (as root, or via sudo).
set -euo pipefail
packages=(cmake ninja-build g++ qt6-base-dev qt6-translations-l10n libfbclient2 firebird-dev
          firebird3.0-server firebird3.0-utils iproute2)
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
[ "$(id -u)" -eq 0 ] || SUDO=sudo
echo "Installing: ${missing[*]}"
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -q
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
