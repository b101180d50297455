#!/usr/bin/env bash
# Adding an employee through the record module: Añadir on the browser, type the row, Guardar,
# Volver, close the program; the row is in the database file.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/record_common.sh"
record_setup "$1" "$2"

[ -z "$(record_sql 'select EMPNO from EMPLOYEE where EMPNO = 9')" ] || e2e_fail "employee 9 exists"
record_open_employees
# Switches that a module asks for leave the caption alone: the action bar shows the switch.
e2e_key_switch "$MAIN" alt+a
# The key edit has the focus; Enter moves on through the six edits.
xdotool type --delay 60 "9"
e2e_key "$MAIN" Return
xdotool type --delay 60 "Nicasio"
e2e_key "$MAIN" Return
xdotool type --delay 60 "Berrocal"
e2e_key "$MAIN" Return
xdotool type --delay 60 "02/05/2007"
e2e_key "$MAIN" Return
xdotool type --delay 60 "450"
e2e_key "$MAIN" Return
xdotool type --delay 60 "31500"
e2e_key "$MAIN" Return
e2e_key "$MAIN" alt+g
e2e_screenshot "$(e2e_artifacts_dir)/record_add.png"
e2e_key_switch "$MAIN" alt+v
e2e_close_main_window "$MAIN"
e2e_expect_exit "$E2E_PID" 0

row=$(record_sql "select EMPNO || '|' || FIRSTNAME || '|' || LASTNAME || '|' || PHONEEXT || '|' ||
  cast(HIREDATE as date) || '|' || cast(SALARY as integer) from EMPLOYEE where EMPNO = 9")
[ "$row" = "9|Nicasio|Berrocal|450|2007-05-02|31500" ] || e2e_fail "employee 9 reads '$row'"
echo "ok: added employee 9 ($row)"
