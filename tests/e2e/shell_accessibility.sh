#!/usr/bin/env bash
# The program as a screen reader and a keyboard-only user meet it, through the accessibility
# bus (AT-SPI) of a private session bus: every control of every module is named (each edit as
# its label), Tab with Ctrl+Tab and Ctrl+PgDn walks every control and comes back, one object
# has the focus at a time, and the deletion question answered through its accessibility action
# leaves Añadir, typing and Guardar working (the rows reach the database file).
if [ -z "${CORVANDEL_A11Y_BUS:-}" ]; then
  command -v dbus-run-session >/dev/null || { echo "FAIL: dbus-run-session is not installed" >&2; exit 1; }
  # A home and runtime folder of its own too: the accessibility bus launcher keeps its socket
  # there, and a bus left by another session on the same machine must not answer for ours.
  private=$(mktemp -d) || exit 1
  trap 'rm -rf "$private"' EXIT
  CORVANDEL_A11Y_BUS=1 HOME="$private" XDG_RUNTIME_DIR="$private" dbus-run-session -- bash "$0" "$@"
  exit $?
fi
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/record_common.sh"
CHECK=(/usr/bin/python3 "$(dirname "$0")/a11y_check.py")
/usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null ||
  e2e_fail "python3-gi with gir1.2-atspi-2.0 is not installed"

record_make_database "$1" "$2"
e2e_start_xvfb 1024 768
e2e_start_window_manager
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
e2e_start_app
MAIN=$(e2e_wait_window " - Help( |$)")
check() { "${CHECK[@]}" "$@" || e2e_fail "accessibility check: $*"; }
open_from_menu() {  # the "Tablas" menu's entry with that access key, then its caption
  e2e_open_popup "$MAIN" e2e_key "$MAIN" alt+t
  xdotool key "$1" || e2e_fail "could not choose $2"
  record_expect_module "$2"
}

check focus-one names Help walk Help

open_from_menu e Employee
check names Employee walk Employee
# The record page as a reader reads it.
e2e_key "$MAIN" ctrl+Next
check focus-one
e2e_screenshot "$(e2e_artifacts_dir)/accessibility_record_page.png"
e2e_key "$MAIN" ctrl+Prior

# The deletion question answered by the reader's action, then the record module adds a row.
e2e_key "$MAIN" alt+e
check answer Cancelar
e2e_key_switch "$MAIN" alt+a
check focus-one names Ficha_empleado walk Ficha_empleado disabled Guardar
for value in 9 Nicasio Berrocal 02/05/2007 450 31500; do
  xdotool type --delay 60 "$value"
  e2e_key "$MAIN" Return
done
check enabled Guardar
e2e_key "$MAIN" alt+g
check disabled Guardar
e2e_key_switch "$MAIN" alt+v

open_from_menu b Biolife
check names Biolife walk Biolife
open_from_menu a Animals
check names Animals walk Animals
# The same question in a browser that adds on its own record page.
e2e_key "$MAIN" alt+e
check answer Aceptar
e2e_key "$MAIN" alt+a
check focus-one disabled Guardar
for value in Meloncillo 3 12; do
  xdotool type --delay 60 "$value"
  e2e_key "$MAIN" Return
done
xdotool type --delay 60 "Monte"
e2e_key "$MAIN" Tab
check enabled Guardar
e2e_key "$MAIN" alt+g
check disabled Guardar

e2e_close_main_window "$MAIN"
e2e_expect_exit "$E2E_PID" 0
[ "$(record_sql "select FIRSTNAME from EMPLOYEE where EMPNO = 9")" = "Nicasio" ] ||
  e2e_fail "employee 9 was not saved"
[ "$(record_sql "select AREA from ANIMALS where NAME = 'Meloncillo'")" = "Monte" ] ||
  e2e_fail "the animal was not saved: $(record_sql "select NAME || '/' || coalesce(AREA, '-') from ANIMALS")"
echo "ok: named, walked and saved through the accessibility bus"
