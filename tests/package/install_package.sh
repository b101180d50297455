#!/usr/bin/env bash
# Installs the package on this machine with apt-get (as root), and then, as a fresh user
# (nobody, with an empty home): makes the sample database with corvandel-datos-ejemplo
# --configurar, starts the installed program under Xvfb and openbox, opens the employees
# browser on that database, closes the program, and removes the package again, leaving the
# user's files only. Whatever happens, the package is removed at the end.
#   install_package.sh corvandel_VERSION_ARCH.deb
source "$(dirname "$0")/../e2e/lib.sh"
set -o pipefail
deb="$(readlink -f "$1")"

if [ "$(id -u)" != 0 ]; then
  echo "skipped: installing the package needs root"
  exit 0
fi
if dpkg-query -W -f='${Status}' corvandel 2>/dev/null | grep -q 'ok installed' ||
  [ -e /usr/bin/corvandel ]; then
  echo "skipped: corvandel is installed on this machine already; it is left alone"
  exit 0
fi

export DEBIAN_FRONTEND=noninteractive
installed=""
remove_package() {
  if [ -n "$installed" ]; then
    apt-get purge -y -qq corvandel >/dev/null 2>&1 || dpkg --purge corvandel >/dev/null 2>&1
  fi
  return 0
}
# The helpers' private folder, X server and clean-up; the program run is the installed one.
e2e_init /usr/bin/true
trap 'e2e_cleanup; remove_package' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

installed=1
apt-get install -y -qq --no-install-recommends "$deb" >"$E2E_DIR/apt-install.log" 2>&1 ||
  e2e_fail "apt-get install: $(cat "$E2E_DIR/apt-install.log")"
dpkg-query -W -f='${Status}' corvandel | grep -q 'install ok installed' || e2e_fail "not installed"
mapfile -t files < <(dpkg-query -L corvandel)
for file in /usr/bin/corvandel /usr/bin/corvandel-datos-ejemplo /usr/share/man/man1/corvandel.1.gz \
  /usr/share/metainfo/org.corvandel.corvandel.metainfo.xml; do
  [ -e "$file" ] || e2e_fail "$file is not installed"
done
echo "ok: installed with apt-get"

# A fresh user: an empty home of its own, its own runtime folder, nothing else from us.
user=nobody
uid="$(id -u "$user")"
gid="$(id -g "$user")"
home="$E2E_DIR/home"
mkdir -p "$home/runtime"
chmod 700 "$home/runtime"
chown -R "$uid:$gid" "$home"
chmod 711 "$E2E_DIR"
# Runs a command as that user, in its home, with an environment of its own. With no shared
# engine lock folder on the machine yet, the first user would make it theirs: keep it apart.
lock=""
[ -e /tmp/firebird ] || lock="FIREBIRD_LOCK=$home/runtime/firebird-shared"
cat >"$E2E_DIR/as-user" <<SCRIPT
#!/bin/sh
cd "$home" || exit 1
exec setpriv --reuid=$uid --regid=$gid --clear-groups env -i HOME="$home" PATH=/usr/bin:/bin \\
  DISPLAY="\${DISPLAY:-}" LANG=C.UTF-8 XDG_RUNTIME_DIR="$home/runtime" QT_QPA_PLATFORM=xcb $lock "\$@"
SCRIPT
printf '#!/bin/sh\nexec "%s" /usr/bin/corvandel\n' "$E2E_DIR/as-user" >"$E2E_DIR/corvandel-as-user"
chmod 755 "$E2E_DIR/as-user" "$E2E_DIR/corvandel-as-user"

out="$("$E2E_DIR/as-user" corvandel-datos-ejemplo --configurar 2>&1)" ||
  e2e_fail "corvandel-datos-ejemplo: $out"
database="$home/.local/share/corvandel/dbdemos.gdb"
settings="$home/.config/corvandel/corvandel.INI"
[ -f "$database" ] || e2e_fail "no sample database at $database: $out"
grep -q "^DATABASENAME=$database" "$settings" || e2e_fail "settings: $(cat "$settings")"
echo "ok: corvandel-datos-ejemplo made the database and its settings line"

e2e_start_xvfb 1024 768
e2e_start_window_manager
E2E_APP="$E2E_DIR/corvandel-as-user"
e2e_start_app
main=$(e2e_wait_window 'VANTARO 2007 - \(2007\.5\.2\.23\) - Help' 60)
e2e_open_popup "$main" e2e_key "$main" alt+t
xdotool key e || e2e_fail "could not choose Employee"
# The browser shows only once its table is open: the database has been opened.
e2e_wait_caption "$main" " - Employee( — Corvandel)?$" 60
[ "$(e2e_count_windows '^Corvandel$')" = 0 ] || e2e_fail "an error box came up"
e2e_screenshot "$(e2e_artifacts_dir)/installed_package_employee.png"
e2e_close_main_window "$main"
e2e_expect_exit "$E2E_PID" 0
grep -q '^ISMAXIMIXED=' "$settings" || e2e_fail "the geometry went elsewhere: $(cat "$settings")"
[ ! -e /usr/bin/corvandel.INI ] || e2e_fail "the program wrote a settings file in /usr/bin"
echo "ok: the installed program opened the employees of the sample database, as $user"

apt-get remove -y -qq corvandel >"$E2E_DIR/apt-remove.log" 2>&1 ||
  e2e_fail "apt-get remove: $(cat "$E2E_DIR/apt-remove.log")"
for file in "${files[@]}"; do
  [ -d "$file" ] || [ ! -e "$file" ] || e2e_fail "$file is left after apt-get remove"
done
[ ! -e /usr/share/doc/corvandel ] || e2e_fail "/usr/share/doc/corvandel is left"
dpkg-query -W -f='${Status}' corvandel 2>/dev/null | grep -q 'ok installed' &&
  e2e_fail "still installed after apt-get remove"
apt-get purge -y -qq corvandel >/dev/null 2>&1 || true
installed=""
[ -f "$database" ] && [ -f "$settings" ] || e2e_fail "the user's own files went with the package"
echo "ok: apt-get remove left the user's files only"
