#!/usr/bin/env bash
# Builds the Debian package build/deb/corvandel_<version>_<arch>.deb with Debian's own tools
# (debhelper), from this tree's sources as they are, uncommitted changes included.
#   bash scripts/package.sh
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$ROOT/scripts/setup.sh"

version="$(dpkg-parsechangelog -l "$ROOT/packaging/debian/changelog" -S Version)"
project="$(sed -n 's/^project(Corvandel VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")"
if [ "$version" != "$project" ]; then
  echo "packaging/debian/changelog is at $version but the program at $project:" \
    "add a changelog entry (dch -v $project)" >&2
  exit 1
fi

OUT="$ROOT/build/deb"
src="$OUT/corvandel-$version"
rm -rf "$OUT"
mkdir -p "$src"

# The source tree: the files git knows or would add (not build/), else everything but build/.
cd "$ROOT"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
    tar --null -T - -cf - | tar -xf - -C "$src"
else
  tar --exclude=./build --exclude=./.git -cf - . | tar -xf - -C "$src"
fi
rm -rf "$src/debian"
cp -r "$ROOT/packaging/debian" "$src/debian"

cd "$src"
dpkg-checkbuilddeps
DEB_BUILD_OPTIONS="parallel=$JOBS ${DEB_BUILD_OPTIONS:-}" \
  dpkg-buildpackage --build=binary --no-sign >"$OUT/build.log" 2>&1 || {
  tail -n 60 "$OUT/build.log" >&2
  echo "The package build failed; its whole log is $OUT/build.log" >&2
  exit 1
}
rm -rf "$src"

deb="$(ls "$OUT"/corvandel_"$version"_*.deb)"
echo "Built $deb"
echo "Install it with: sudo apt-get install $deb"
