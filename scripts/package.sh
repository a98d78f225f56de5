#!/usr/bin/env bash
# Builds the Debian package build/nivaro_<version>_amd64.deb from the build of scripts/build.sh
# (no second compile; the binaries are stripped in the package).
# Install it with: sudo apt install ./build/nivaro_*_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
rm -f build/nivaro_*.deb
(cd build && cpack -G DEB)
ls build/nivaro_*_amd64.deb
