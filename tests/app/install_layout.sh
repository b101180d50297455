#!/usr/bin/env bash
# `cmake --install` puts the program, its desktop entry and its icon under the prefix.
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/corvandel share/applications/corvandel.desktop \
  share/icons/hicolor/scalable/apps/corvandel.svg; do
  [ -e "$prefix/$file" ] || { echo "FAIL: $file not installed"; exit 1; }
done
[ -x "$prefix/bin/corvandel" ] || { echo "FAIL: bin/corvandel not executable"; exit 1; }
grep -qx 'Exec=corvandel' "$prefix/share/applications/corvandel.desktop"
grep -qx 'Icon=corvandel' "$prefix/share/applications/corvandel.desktop"
echo "ok: installed under a prefix"
