#!/usr/bin/env bash
# The action bar's context menu: a right-click on the welcome page, where the bar shows no
# action, opens nothing and does not take the next click; on a browser the menu opens, closes
# with Escape and opens again; on the record module it opens on the disabled "Guardar" too.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/record_common.sh"
record_setup "$1" "$2"

# The program's windows that are mapped now: the main window, plus a popup menu when one is up.
mapped_windows() {
  xdotool search --onlyvisible --pid "$E2E_PID" 2>/dev/null | wc -l
}
# A right-click in the action bar, below the menu bar, on its first action when it shows one.
right_click_bar() {
  xdotool mousemove --window "$MAIN" 30 35 click 3 || e2e_fail "right-click failed"
  sleep 0.5
}

alone=$(mapped_windows)
right_click_bar
[ "$(mapped_windows)" = "$alone" ] || e2e_fail "a menu opened on the welcome page"
# The next click is a real one: the "Archivo" menu opens and closes.
e2e_click "$MAIN" 25 10
sleep 0.5
[ "$(mapped_windows)" -gt "$alone" ] || e2e_fail "the click after the right-click was lost"
xdotool key Escape
sleep 0.5

record_open_employees
for round in 1 2; do
  right_click_bar
  [ "$(mapped_windows)" -gt "$alone" ] || e2e_fail "no context menu on the browser (round $round)"
  xdotool key Escape
  sleep 0.5
  [ "$(mapped_windows)" = "$alone" ] || e2e_fail "the context menu stayed open (round $round)"
done
e2e_key "$MAIN" alt+m
sleep 1
right_click_bar
[ "$(mapped_windows)" -gt "$alone" ] || e2e_fail "no context menu on a disabled action"
xdotool key Escape
sleep 0.5
# Cancelar: nothing is left pending to ask about at the close.
e2e_key "$MAIN" alt+c
sleep 0.5
echo "ok: context menu only with entries, and it keeps working"
e2e_close_main_window "$MAIN"
e2e_expect_exit "$E2E_PID" 0
