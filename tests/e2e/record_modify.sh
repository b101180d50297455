#!/usr/bin/env bash
# Modifying an employee through the record module: Modificar on the browser's first row
# (employee 2), change the first name, Guardar, Volver, close; the change is in the file.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/record_common.sh"
record_setup "$1" "$2"

before=$(record_sql "select FIRSTNAME || '|' || LASTNAME from EMPLOYEE where EMPNO = 2")
[ -n "$before" ] || e2e_fail "no employee 2 in the sample database"
count=$(record_sql "select count(*) from EMPLOYEE")
record_open_employees
# Switches that a module asks for leave the caption alone: the action bar shows the switch.
e2e_key_switch "$MAIN" alt+m
# From the key edit to the first name, replace it, and leave it with Enter.
e2e_key "$MAIN" Return ctrl+a
xdotool type --delay 60 "Leonardo"
e2e_key "$MAIN" Return alt+g
e2e_key_switch "$MAIN" alt+v
e2e_close_main_window "$MAIN"
e2e_expect_exit "$E2E_PID" 0

after=$(record_sql "select FIRSTNAME || '|' || LASTNAME from EMPLOYEE where EMPNO = 2")
[ "$after" = "Leonardo|${before#*|}" ] || e2e_fail "employee 2 reads '$after' (was '$before')"
[ "$(record_sql "select count(*) from EMPLOYEE")" = "$count" ] || e2e_fail "row count changed"
echo "ok: employee 2 now '$after'"
