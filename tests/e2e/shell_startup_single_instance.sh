#!/usr/bin/env bash
# A second start while a copy runs gets the already-running message and exit code 0; the first
# copy goes on; after it has ended, the program starts again.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
e2e_start_xvfb 1024 768

e2e_start_app
first=$E2E_PID
main=$(e2e_wait_window "VANTARO")

e2e_start_app
second=$E2E_PID
box=$(e2e_wait_window "Informaci")
e2e_key "$box" Return
e2e_expect_exit "$second" 0
kill -0 "$first" 2>/dev/null || e2e_fail "the first copy ended"
[ "$(e2e_count_windows 'VANTARO')" = 1 ] || e2e_fail "a second main window appeared"
echo "ok: second copy refused with exit code 0"

e2e_close_main_window "$main"
e2e_expect_exit "$first" 0

e2e_start_app
third=$E2E_PID
main=$(e2e_wait_window "VANTARO")
[ "$(e2e_count_windows 'Informaci')" = 0 ] || e2e_fail "the lock outlived its process"
e2e_close_main_window "$main"
e2e_expect_exit "$third" 0
echo "ok: starts again after the first copy ended"
