#!/usr/bin/env bash
# Rows added as fast as the keys come: Añadir, the key and a name, Guardar, Volver, again and
# again in one stream of keys with nothing waited for in between. Every row is saved, and the
# program ends on the browser.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/record_common.sh"
record_setup "$1" "$2"

record_open_employees
keys=()
for n in $(seq 9101 9120); do
  keys+=(alt+a $(echo "$n" | sed 's/./& /g') Return R a p i d o alt+g alt+v)
done
e2e_wait_until 30 "the window never got the focus" e2e_take_focus_ "$MAIN"
xdotool key --delay 15 "${keys[@]}" || e2e_fail "keys not sent"
# Closing comes after the keys in the window system's queue; a row left in insert state
# would ask the close question instead of ending the program.
e2e_close_main_window "$MAIN"
e2e_expect_exit "$E2E_PID" 0
rows=$(record_sql "select count(*) from EMPLOYEE where EMPNO between 9101 and 9120")
saved=$(record_sql "select count(*) from EMPLOYEE where EMPNO between 9101 and 9120 and FIRSTNAME = 'Rapido'")
[ "$((rows)) $((saved))" = "20 20" ] || e2e_fail "$rows rows of the twenty saved, $saved of them as typed"
echo "ok: twenty rows added back to back"
