#!/usr/bin/env bash
# With no database named in the settings file, the program starts on its welcome page without
# asking anything; the explanation and the open-file dialog come only when a table module is
# first shown. Cancelling leaves the module unshown (and the error box explains why);
# choosing the file opens it, and nothing is written back to the settings file.
# Usage: connection_first_open.sh CORVANDEL MAKE_SAMPLE_DB
set -u
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/browsers_common.sh"

e2e_init "$1"
DB="$E2E_DIR/dbdemos.gdb"
"$2" "$DB" >"$E2E_DIR/maker.log" 2>&1 || e2e_fail "make_sample_db: $(cat "$E2E_DIR/maker.log")"
printf '[APLICACION]\nCAPTION=Prueba -\n' >"$E2E_INI"
cp "$E2E_INI" "$E2E_DIR/settings-before"
e2e_start_xvfb 1024 768
e2e_start_app
MAIN=$(e2e_wait_window " - Help$")

# The welcome page never touches the database: no box while it is shown.
sleep 2
[ "$(e2e_count_windows '^Corvandel$')" -eq 0 ] || e2e_fail "a box appeared on the welcome page"

# Menu "Tablas" > "Employee", without waiting: the box comes while the module is being made.
# Menu "Tablas" > "Employee" (the box comes while the module is being made), the explanation
# closed with OK, then the open-file dialog: prints the dialog's window id.
open_employee_until_dialog() {
  local box
  e2e_open_popup "$MAIN" e2e_key "$MAIN" alt+t
  xdotool key e || e2e_fail "could not choose Employee"
  box=$(e2e_wait_window '^Corvandel$')
  e2e_key "$box" Return
  e2e_wait_no_window '^Corvandel$'
  e2e_wait_window '^(Open|Open File|Abrir)'
}

# First try, cancelled: the error box, and Help stays.
dialog=$(open_employee_until_dialog)
e2e_key "$dialog" Escape
error=$(e2e_wait_window '^Corvandel$')
e2e_key "$error" Return
e2e_wait_no_window '^Corvandel$'
xdotool getwindowname "$MAIN" | grep -qE ' - Help$' || e2e_fail "caption changed after a cancelled dialog"

# Second try: the explanation and the dialog again; this time the file is chosen.
dialog=$(open_employee_until_dialog)
e2e_key "$dialog" ctrl+a
xdotool type --delay 20 "$DB"
e2e_key "$dialog" Return
browsers_expect_module Employee
cmp -s "$E2E_INI" "$E2E_DIR/settings-before" || e2e_fail "the settings file was changed"

e2e_close_main_window "$MAIN"
e2e_expect_exit "$E2E_PID" 0
echo "PASS: connection asked only at the first table, cancel and choose both handled"
