#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop reads from it: the
# program, the launcher entry with its icon, and the AppStream metadata with the version.
# Usage: install-check.sh <build dir> <app id> <version> <bin dir> <data dir>
set -euo pipefail
build=$1 id=$2 version=$3 bindir=$4 datadir=$5
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "install-check: $*" >&2; exit 1; }
program="$prefix/$bindir/brinvale"
desktop="$prefix/$datadir/applications/$id.desktop"
icon="$prefix/$datadir/icons/hicolor/scalable/apps/$id.svg"
metainfo="$prefix/$datadir/metainfo/$id.metainfo.xml"
for f in "$program" "$desktop" "$icon" "$metainfo"; do
  [ -f "$f" ] || fail "not installed: ${f#"$prefix"/}"
done
[ -x "$program" ] || fail "the program is not executable"
# The web pages' and the player's modules, which the program loads from beside itself: each
# finds its libraries, and what it takes from the program the program exports.
exported=$(nm -D --defined-only "$program" | awk '{print $NF}')
for module in Web Video; do
  qmldir=$(find "$prefix" -path "*/brinvale/qml/Brinvale/$module/qmldir")
  [ -n "$qmldir" ] || fail "the module Brinvale.$module is not installed"
  for lib in "$(dirname "$qmldir")"/*.so; do
    [ -f "$lib" ] || fail "the module Brinvale.$module has no library"
    ! ldd "$lib" | grep 'not found' || fail "$(basename "$lib") misses libraries"
    for symbol in $(LC_ALL=C ldd -r "$lib" 2>&1 | sed -n 's/^undefined symbol: \([^[:space:]]*\).*/\1/p'); do
      grep -qxF "$symbol" <<<"$exported" || fail "$(basename "$lib") needs $symbol, which the program does not export"
    done
  done
done

# Warnings count as failures too.
out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate: $out"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate failed"

grep -qx 'Name=Brinvale' "$desktop" || fail "launcher name"
grep -qx "Icon=$id" "$desktop" || fail "launcher icon"
grep -qx 'Exec=brinvale' "$desktop" || fail "launcher command"
grep -qx 'Categories=AudioVideo;Video;' "$desktop" || fail "launcher categories"
grep -q "<id>$id</id>" "$metainfo" || fail "metadata id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "metadata launchable"
grep -q "<release version=\"$version\"" "$metainfo" || fail "metadata version"
grep -q '<svg' "$icon" || fail "the icon is not an SVG"
# The program names the same desktop file, so its window groups with the launcher entry.
# (A string literal of Qt's is stored as UTF-16.)
python3 -c 'import sys
data = open(sys.argv[2], "rb").read()
sys.exit(not any(sys.argv[1].encode(c) in data for c in ("utf-8", "utf-16-le")))' "$id" "$program" \
  || fail "the program does not carry the desktop file name $id"
echo "installed and valid: $id $version"
