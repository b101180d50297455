#!/usr/bin/env bash
# `cmake --install` puts the programs, the desktop entry, the icon, the AppStream data and the
# manual pages under the prefix.
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/corvandel bin/corvandel-datos-ejemplo share/applications/corvandel.desktop \
  share/icons/hicolor/scalable/apps/corvandel.svg share/man/man1/corvandel.1 \
  share/man/man1/corvandel-datos-ejemplo.1 share/metainfo/org.corvandel.corvandel.metainfo.xml; do
  [ -e "$prefix/$file" ] || { echo "FAIL: $file not installed"; exit 1; }
done
for program in corvandel corvandel-datos-ejemplo; do
  [ -x "$prefix/bin/$program" ] || { echo "FAIL: bin/$program not executable"; exit 1; }
done
grep -qx 'Exec=corvandel' "$prefix/share/applications/corvandel.desktop"
grep -qx 'Icon=corvandel' "$prefix/share/applications/corvandel.desktop"
echo "ok: installed under a prefix"
