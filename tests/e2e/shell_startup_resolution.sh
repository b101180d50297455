#!/usr/bin/env bash
# Screens of 799 x 600 and 800 x 599 get the resolution message and exit code 1; while that
# message is up, a second copy is refused as already running (exit code 0). 800 x 600 starts.
source "$(dirname "$0")/lib.sh"

for size in "799 600" "800 599"; do
  e2e_init "$1"
  e2e_start_xvfb $size
  e2e_start_app
  first=$E2E_PID
  box=$(e2e_wait_window "Informaci")
  [ "$(e2e_count_windows 'VANTARO')" = 0 ] || e2e_fail "main window shown on a $size screen"

  if [ "$size" = "799 600" ]; then
    # The lock is taken before the screen is measured.
    e2e_start_app
    second=$E2E_PID
    for i in $(seq 100); do
      [ "$(e2e_count_windows 'Informaci')" = 2 ] && break
      sleep 0.1
    done
    [ "$(e2e_count_windows 'Informaci')" = 2 ] || e2e_fail "second copy showed no message"
    other=$(e2e_search_windows_ --name "Informaci" | grep -v "^$box\$" | head -n1)
    e2e_key "$other" Return
    e2e_expect_exit "$second" 0
  fi

  e2e_key "$box" Return
  e2e_expect_exit "$first" 1
  e2e_cleanup
  trap - EXIT
  E2E_APP_PIDS=()
  E2E_XVFB_PID=""
  echo "ok: $size screen refused with exit code 1"
done

e2e_init "$1"
e2e_start_xvfb 800 600
e2e_start_app
main=$(e2e_wait_window "VANTARO")
[ "$(e2e_count_windows 'Informaci')" = 0 ] || e2e_fail "message box on an 800 x 600 screen"
e2e_close_main_window "$main"
e2e_expect_exit "$E2E_PID" 0
echo "ok: 800 x 600 starts and ends with exit code 0"
