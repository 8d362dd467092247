#!/usr/bin/env bash
# Checks the package that scripts/package.sh built: its desktop entry and
# AppStream data validate, lintian finds no errors, and installing it puts an
# executable kandrell on the PATH with its menu entry and icon in place.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh package
deb=$(ls build-package/kandrell_*.deb | head -n1)
desktop-file-validate packaging/pl.vostmark.Kandrell.desktop
appstreamcli validate --no-net packaging/pl.vostmark.Kandrell.metainfo.xml
lintian --fail-on error "$deb"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
$SUDO dpkg -i "$deb" >/dev/null || { $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -f -q >/dev/null; }
# Qt loads the Wayland plugin at run time; the package must still bring it.
dpkg-deb -f "$deb" Depends | grep -q "qt6-wayland" || { echo "the package does not depend on qt6-wayland" >&2; exit 1; }
path=$(command -v kandrell)
[ -x "$path" ] || { echo "kandrell is not on the PATH" >&2; exit 1; }
for f in /usr/share/applications/pl.vostmark.Kandrell.desktop \
         /usr/share/icons/hicolor/scalable/apps/kandrell.svg \
         /usr/share/icons/hicolor/48x48/apps/kandrell.png \
         /usr/share/metainfo/pl.vostmark.Kandrell.metainfo.xml \
         /usr/share/man/man1/kandrell.1.gz; do
    [ -s "$f" ] || { echo "missing after install: $f" >&2; exit 1; }
done
desktop-file-validate /usr/share/applications/pl.vostmark.Kandrell.desktop
echo "package checked: $deb installs $path"
