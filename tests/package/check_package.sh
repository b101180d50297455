#!/usr/bin/env bash
# The built package, as a software centre and a Debian archive would check it: its file list,
# its dependencies on what the program loads at run time, lintian and the AppStream data.
#   check_package.sh corvandel_VERSION_ARCH.deb [SOURCE_TREE]
set -euo pipefail
deb="$1"
sources="${2:-}"
fail() { echo "FAIL: $*" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The file list: exactly these files, with these modes.
dpkg-deb --fsys-tarfile "$deb" | tar -tvf - | awk '$1 !~ /^d/ { print $1, $6 }' | sort \
  >"$work/files"
sort >"$work/expected" <<'LIST'
-rwxr-xr-x ./usr/bin/corvandel
-rwxr-xr-x ./usr/bin/corvandel-datos-ejemplo
-rw-r--r-- ./usr/share/applications/corvandel.desktop
-rw-r--r-- ./usr/share/doc/corvandel/changelog.gz
-rw-r--r-- ./usr/share/doc/corvandel/copyright
-rw-r--r-- ./usr/share/icons/hicolor/scalable/apps/corvandel.svg
-rw-r--r-- ./usr/share/man/man1/corvandel-datos-ejemplo.1.gz
-rw-r--r-- ./usr/share/man/man1/corvandel.1.gz
-rw-r--r-- ./usr/share/metainfo/org.corvandel.corvandel.metainfo.xml
LIST
diff -u "$work/expected" "$work/files" || fail "the package's file list differs (- expected, + found)"
dpkg-deb --fsys-tarfile "$deb" | tar -tvf - | awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" { bad = 1 }
  $2 != "root/root" { bad = 1 } END { exit bad }' || fail "a folder or owner is not 0755 root/root"
echo "ok: file list"

dpkg-deb -x "$deb" "$work/root"
for program in corvandel corvandel-datos-ejemplo; do
  [[ "$(file -b "$work/root/usr/bin/$program")" == *", stripped"* ]] || fail "$program is not stripped"
done

# Every library and plugin the program loads at run time comes with a package it depends on:
# the libraries it links (computed), the embedded engine the client library opens, and the Qt
# plugins and translations Qt opens.
depends="$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//')"
for file in "$(dpkg -L libfbclient2 | grep '/libfbclient\.so\.2$' | head -n1)" \
  "$(dpkg -L firebird3.0-server-core | grep '/plugins/libEngine12\.so$' | head -n1)" \
  "$(dpkg -L libqt6gui6 | grep '/platforms/libqxcb\.so$' | head -n1)" \
  "$(dpkg -L libqt6svg6 | grep '/iconengines/libqsvgicon\.so$' | head -n1)" \
  "$(dpkg -L qt6-translations-l10n | grep '/qtbase_es\.qm$' | head -n1)"; do
  [ -n "$file" ] || fail "a file the program loads is missing from its package"
  owner="$(dpkg -S "$file" | cut -d: -f1)"
  grep -qx "$owner" <<<"$depends" || fail "$file comes with $owner, which is not a dependency"
done
for lib in $(objdump -p "$work/root/usr/bin/corvandel" | awk '$1 == "NEEDED" { print $2 }'); do
  # Readers here take all their input: one that stops early would fail the writer (SIGPIPE).
  path="$(ldconfig -p | awk -v lib="$lib" '$1 == lib && !found { print $NF; found = 1 }')"
  # Merged /usr: a library is listed under /lib or /usr/lib, whichever its package names.
  owner="$({ dpkg -S "$(readlink -f "$path")" || dpkg -S "$path"; } 2>/dev/null |
    head -n1 | cut -d: -f1)" || true
  grep -qx "$owner" <<<"$depends" || fail "corvandel links $lib from $owner, not a dependency"
done
echo "ok: dependencies: $(tr '\n' ' ' <<<"$depends")"

# A fresh machine: with no package installed at all, apt finds every dependency in the
# archive (a simulation from the package lists; nothing is fetched or installed).
if apt-cache show libfbclient2 >/dev/null 2>&1; then
  : >"$work/empty-status"
  cp "$deb" "$work/corvandel.deb"
  apt-get -s -o Dir::State::status="$work/empty-status" install "$work/corvandel.deb" \
    >"$work/fresh" 2>&1 || fail "apt cannot install it on a fresh machine: $(cat "$work/fresh")"
  for package in corvandel firebird3.0-server-core libfbclient2 libqt6widgets6 libqt6svg6 \
    qt6-translations-l10n qt6-image-formats-plugins; do
    grep -q "^Inst $package " "$work/fresh" || fail "a fresh install does not bring $package"
  done
  echo "ok: on a fresh machine apt brings $(grep -c '^Inst ' "$work/fresh") packages with it"
else
  echo "skipped: no package lists for a fresh-machine simulation (apt-get update first)"
fi

# The manual pages read without groff warnings, in Spanish, with the settings and exit codes.
for page in corvandel corvandel-datos-ejemplo; do
  text="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l \
    "$work/root/usr/share/man/man1/$page.1.gz" 2>"$work/man.err")"
  [ ! -s "$work/man.err" ] || fail "man $page: $(cat "$work/man.err")"
  grep -q 'ESTADO DE SALIDA' <<<"$text" || fail "man $page has no exit codes"
done
text="$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$work/root/usr/share/man/man1/corvandel.1.gz")"
# Every variable the program reads (ISC_PASSWORD, TZ, CORVANDEL_..., XDG_...), and the keys.
for word in DATABASENAME CAPTION ISMAXIMIXED TOP LEFT WIDTH HEIGHT ISC_PASSWORD TZ \
  XDG_CONFIG_HOME XDG_RUNTIME_DIR FIREBIRD_LOCK CORVANDEL_STALL_LOG; do
  grep -q "$word" <<<"$text" || fail "man corvandel does not mention $word"
done
if [ -n "$sources" ]; then
  # The variables the program's sources read, so that a new one cannot go unmentioned.
  for word in $(grep -rhoE '(qgetenv|getenv|qEnvironmentVariable[A-Za-z]*)\("[A-Z_0-9]+"' \
    "$sources"/{app,framework,data,modules,toolkit} | sed 's/.*("//; s/"$//' | sort -u); do
    grep -q "$word" <<<"$text" || fail "man corvandel does not mention $word, which the program reads"
  done
fi
echo "ok: manual pages"

appstreamcli validate --no-net "$work/root/usr/share/metainfo/org.corvandel.corvandel.metainfo.xml" ||
  fail "appstreamcli validate refuses the metainfo file"

# lintian also checks the desktop entry, the changelog, the copyright file and the binaries.
lintian --fail-on error,warning "$deb" >"$work/lintian" 2>&1 || fail "lintian: $(cat "$work/lintian")"
grep -v '^running with root' "$work/lintian" || true
echo "ok: lintian reports no errors or warnings"
