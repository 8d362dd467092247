#!/usr/bin/env bash
# Builds the program optimised and packs it as a Debian package in
# build-package/ (kandrell_<version>_<arch>.deb). Its library dependencies are
# computed from the binary by dpkg-shlibdeps.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh package
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DKANDRELL_BUILD_TESTS=OFF >/dev/null
cmake --build build-package -j "$(nproc)"
(cd build-package && cpack -G DEB >/dev/null)
ls build-package/*.deb
