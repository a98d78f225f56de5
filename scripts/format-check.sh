#!/usr/bin/env bash
# Checks the C++ files changed since the commit named in .ci/format-base against .clang-format with the
# pinned clang-format 14 (Debian 12 package clang-format-14). Changed means: differs in the work tree from
# that commit (committed or not) or is new and not ignored. When the commit is missing from the clone
# (shallow clone, unknown or no base), every tracked C++ file is checked.
#   scripts/format-check.sh          check (exit 1 and the list of files when any is not formatted)
#   scripts/format-check.sh --fix    format the same files in place
#   scripts/format-check.sh --all    check (or with --fix format) every tracked C++ file
set -euo pipefail
cd "$(dirname "$0")/.."

fix=0
all=0
for arg in "$@"; do
  case "$arg" in
    --fix) fix=1 ;;
    --all) all=1 ;;
    *) echo "Aufruf: scripts/format-check.sh [--fix] [--all]" >&2; exit 2 ;;
  esac
done

# The pinned version: another major version formats differently, so it is refused rather than used.
formatter=${CLANG_FORMAT:-}
if [ -z "$formatter" ]; then
  for candidate in clang-format-14 clang-format; do
    if command -v "$candidate" >/dev/null 2>&1; then formatter=$candidate; break; fi
  done
fi
if [ -z "$formatter" ] || ! "$formatter" --version 2>/dev/null | grep -q 'version 14\.'; then
  echo "clang-format 14 fehlt (Debian-12-Paket clang-format-14; scripts/deps.sh installiert es)." >&2
  exit 2
fi

is_cpp() { grep -E '\.(cpp|h)$' || true; }

base=""
if [ -f .ci/format-base ]; then
  base=$(grep -v '^[[:space:]]*#' .ci/format-base | tr -d '[:space:]' || true)
fi
files=()
if [ "$all" -eq 0 ] && [ -n "$base" ] && git cat-file -e "$base^{commit}" 2>/dev/null; then
  scope="seit $base geändert"
  mapfile -t files < <({ git diff --name-only --no-renames --diff-filter=d "$base" --
                         git ls-files --others --exclude-standard; } | is_cpp | sort -u)
else
  if [ "$all" -eq 0 ]; then
    echo "Basis \"${base:-(keine)}\" aus .ci/format-base fehlt in diesem Klon: alle C++-Dateien werden geprüft."
  fi
  scope="alle"
  mapfile -t files < <(git ls-files | is_cpp)
fi

if [ ${#files[@]} -eq 0 ]; then
  echo "Formatprüfung: keine C++-Datei zu prüfen ($scope)."
  exit 0
fi

if [ "$fix" -eq 1 ]; then
  "$formatter" -i --style=file "${files[@]}"
  echo "Formatiert mit $formatter: ${#files[@]} Dateien ($scope)."
  exit 0
fi

# One run over all files (a process per file is slow); each file reports at most its first place.
rc=0
out=$("$formatter" --dry-run -Werror --ferror-limit=1 --style=file "${files[@]}" 2>&1) || rc=$?
bad=()
mapfile -t bad < <(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' <<<"$out" | sort -u)
if [ "$rc" -ne 0 ] && [ ${#bad[@]} -eq 0 ]; then
  echo "Formatprüfung: $formatter ist gescheitert:" >&2
  echo "$out" >&2
  exit 1
fi
if [ ${#bad[@]} -gt 0 ]; then
  {
    echo "Formatprüfung fehlgeschlagen: ${#bad[@]} von ${#files[@]} Dateien ($scope) entsprechen nicht .clang-format:"
    printf '  %s\n' "${bad[@]}"
    fixcmd="scripts/format-check.sh --fix"
    [ "$all" -eq 1 ] && fixcmd+=" --all"
    echo "Beheben mit: $fixcmd   (oder: $formatter -i DATEI...)"
  } >&2
  exit 1
fi
echo "Formatprüfung bestanden: ${#files[@]} Dateien ($scope), $formatter."
