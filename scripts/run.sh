#!/usr/bin/env bash
# Builds and starts the program. The farm data live outside the build tree.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
datadir="${NIVARO_DATADIR:-$HOME/Nivaro}"
mkdir -p "$datadir"
exec build/app/nivaro --datadir "$datadir" "$@"
