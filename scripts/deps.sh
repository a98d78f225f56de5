#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the package (scripts/package.sh) need, when they are missing
# (clang-format-14: the pinned formatter of scripts/format-check.sh).
set -euo pipefail
packages=(build-essential cmake ninja-build pkg-config ccache
          qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl1-mesa-dev
          libsqlcipher-dev libgtest-dev libgmock-dev libbenchmark-dev
          libhyphen-dev hyphen-de libzip-dev libpugixml-dev libshp-dev libxlsxwriter-dev
          qt6-translations-l10n fontconfig fonts-dejavu-core fonts-dejavu-extra
          dpkg-dev desktop-file-utils man-db groff-base file
          clang-format-14)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installiere fehlende Pakete: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
