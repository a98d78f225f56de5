#!/usr/bin/env bash
# Checks the package of scripts/package.sh: its files and dependencies, the desktop entry, the manual
# page, and the installed command line run from a throw-away root. Ends with 1 on the first fault.
set -euo pipefail
cd "$(dirname "$0")/.."
deb=$(ls build/nivaro_*_amd64.deb)
fail() { echo "Paketprüfung fehlgeschlagen: $*" >&2; exit 1; }

version=$(dpkg-deb -f "$deb" Version)
[ "$(basename "$deb")" = "nivaro_${version}_amd64.deb" ] || fail "Dateiname $(basename "$deb") passt nicht zur Version $version"
contents=$(dpkg-deb --contents "$deb" | awk '{print $NF}')
for f in ./usr/bin/nivaro ./usr/bin/nivaro-cli ./usr/share/applications/nivaro.desktop \
         ./usr/share/icons/hicolor/scalable/apps/nivaro.svg ./usr/share/man/man1/nivaro-cli.1.gz \
         ./usr/share/nivaro/src/ListeN.srcx ./usr/share/nivaro/src/ListeP.srcx ./usr/share/nivaro/src/ListeHD.srcx \
         ./usr/share/nivaro/src/ListeDuengung.srcx ./usr/share/nivaro/src/ListeN.src; do
  grep -qxF "$f" <<<"$contents" || fail "$f fehlt im Paket"
done
# (libxlsxwriter only makes the template workbooks at build time; the programs do not link it.)
depends=$(dpkg-deb -f "$deb" Depends)
for p in libqt6widgets6 libqt6printsupport6 libsqlcipher0 libhyphen0 hyphen-de libshp libzip libpugixml \
         qt6-qpa-plugins fonts-dejavu-core; do
  grep -q "$p" <<<"$depends" || fail "Abhängigkeit $p fehlt: $depends"
done
# Removing the package must not touch the users' data folders: no maintainer scripts.
if dpkg-deb -I "$deb" | grep -qE '^ +[0-9]+ bytes, +[0-9]+ lines +\*? *(pre|post)(inst|rm)'; then fail "Paket mit Wartungsskripten"; fi
echo "Paket $deb: Dateien und Abhängigkeiten vollständig"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root/pkg"
if file "$root/pkg/usr/bin/nivaro" "$root/pkg/usr/bin/nivaro-cli" | grep -q 'not stripped'; then fail "Programme nicht gestrippt"; fi
desktop-file-validate --no-hints "$root/pkg/usr/share/applications/nivaro.desktop" || fail "Desktop-Eintrag ungültig"
grep -qxF 'Name=Nivaro – Düngeplanung' "$root/pkg/usr/share/applications/nivaro.desktop" || fail "Name des Desktop-Eintrags"
man_err=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/pkg/usr/share/man/man1/nivaro-cli.1.gz" 2>&1 >"$root/man.txt") \
  || fail "man -l: $man_err"
[ -z "$man_err" ] || fail "man -l meldet: $man_err"
for word in BEFEHLE OPTIONEN init meldepflichten; do
  grep -q "$word" "$root/man.txt" || fail "Handbuchseite ohne \"$word\""
done
echo "Desktop-Eintrag gültig, Handbuchseite lesbar"

cli="$root/pkg/usr/bin/nivaro-cli"
mkdir -m 700 "$root/run"
run() { env -u NIVARO_DATADIR -u XDG_DATA_HOME HOME="$root/home" XDG_RUNTIME_DIR="$root/run" "$@"; }
line=$(run "$cli" --version) || fail "nivaro-cli --version"
[[ "$line" == "nivaro-cli $version "* ]] || fail "nivaro-cli --version zeigt \"$line\" statt Version $version"
line=$(run env QT_QPA_PLATFORM=offscreen "$root/pkg/usr/bin/nivaro" --version) || fail "nivaro --version"
[[ "$line" == "nivaro $version "* ]] || fail "nivaro --version zeigt \"$line\" statt Version $version"
run "$cli" --datadir "$root/daten" init >/dev/null || fail "nivaro-cli --datadir DIR init"
[ -f "$root/daten/Nivaro2021.mdb" ] || fail "keine Datenbank in --datadir"
cmp -s "$root/pkg/usr/share/nivaro/src/ListeN.srcx" "$root/daten/src/ListeN.srcx" || fail "Vorlagen nicht in den Programmordner kopiert"
run "$cli" init >/dev/null || fail "nivaro-cli init ohne --datadir"
[ -f "$root/home/.local/share/Nivaro/Nivaro2021.mdb" ] || fail "keine Datenbank in ~/.local/share/Nivaro"
echo "Installiertes nivaro-cli $version: --version und init (mit --datadir und im Benutzerordner) laufen"
