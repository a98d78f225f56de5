#!/usr/bin/env bash
# Configures and builds everything into build/. NIVARO_WERROR=ON in the environment treats warnings as
# errors (CI, .ci/run).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
launcher=()
# A compiler cache makes rebuilds of unchanged sources cheap (clean checkouts, several work trees).
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIVARO_WERROR="${NIVARO_WERROR:-OFF}" "${launcher[@]}"
cmake --build build
