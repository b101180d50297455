#!/usr/bin/env bash
# The action bar's context menu: a right-click on the welcome page, where the bar shows no
# action, opens nothing and does not take the next click; on a browser the menu opens, closes
# with Escape and opens again; on the record module it opens on the disabled "Guardar" too.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/record_common.sh"
record_setup "$1" "$2"

# The program's windows that are mapped now: the main window, plus a popup menu when one is up.
mapped_windows() {
  e2e_mapped_windows "$E2E_PID"
}
menu_up_() { [ "$(mapped_windows)" -gt "$alone" ]; }
menu_gone_() { [ "$(mapped_windows)" = "$alone" ]; }
# A right-click in the action bar, below the menu bar, on its first action when it shows one.
right_click_bar() {
  xdotool mousemove --window "$MAIN" 30 35 click 3 || e2e_fail "right-click failed"
}

alone=$(mapped_windows)
right_click_bar
# Nothing to wait for when nothing should open: give a menu the time it would need.
sleep 1
[ "$(mapped_windows)" = "$alone" ] || e2e_fail "a menu opened on the welcome page"
# The next click is a real one: the "Archivo" menu opens and closes.
e2e_click "$MAIN" 25 10
e2e_wait_until 30 "the click after the right-click was lost" menu_up_
xdotool key Escape
e2e_wait_until 30 "the Archivo menu stayed open" menu_gone_

record_open_employees
# The bar's first button lights up under the pointer once the program follows the pointer
# again: what to wait for before each right-click after a menu has closed.
xdotool mousemove --window "$MAIN" 300 200 || e2e_fail "mouse move failed"
plain=$(e2e_bar_pixels_ "$MAIN")
bar_is_() { [ "$(e2e_bar_pixels_ "$MAIN")" = "$1" ]; }
bar_lit_() { ! bar_is_ "$plain"; }
for round in 1 2; do
  xdotool mousemove --window "$MAIN" 300 200 || e2e_fail "mouse move failed"
  e2e_wait_until 30 "the bar stayed lit with the pointer away" bar_is_ "$plain"
  xdotool mousemove --window "$MAIN" 30 35 || e2e_fail "mouse move failed"
  e2e_wait_until 30 "the bar's first button did not light up under the pointer" bar_lit_
  right_click_bar
  e2e_wait_until 30 "no context menu on the browser (round $round)" menu_up_
  xdotool key Escape
  e2e_wait_until 30 "the context menu stayed open (round $round)" menu_gone_
done
e2e_key_switch "$MAIN" alt+m
# The disabled Guardar does not light up; a lit Cancelar beside it shows the pointer is followed.
xdotool mousemove --window "$MAIN" 300 200 || e2e_fail "mouse move failed"
plain=$(e2e_bar_pixels_ "$MAIN")
xdotool mousemove --window "$MAIN" 90 35 || e2e_fail "mouse move failed"
e2e_wait_until 30 "Cancelar did not light up under the pointer" bar_lit_
right_click_bar
e2e_wait_until 30 "no context menu on a disabled action" menu_up_
xdotool key Escape
e2e_wait_until 30 "the context menu stayed open on the record module" menu_gone_
# Cancelar: nothing is left pending to ask about at the close.
e2e_key_switch "$MAIN" alt+c
echo "ok: context menu only with entries, and it keeps working"
e2e_close_main_window "$MAIN"
e2e_expect_exit "$E2E_PID" 0
