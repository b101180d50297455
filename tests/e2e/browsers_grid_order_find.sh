#!/usr/bin/env bash
# The employee grid in the real program: a click on the LASTNAME title orders the rows by last
# name (the first row is then the alphabetically first employee), and typing a name in the grid
# moves to that employee. What the grid shows is read back through its Ctrl+C copy.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/browsers_common.sh"
browsers_setup "$1" "$2"
shots="$(e2e_artifacts_dir)"

# Where the LASTNAME title and the first row stand in the main window at its designed size.
LASTNAME_X=341
TITLE_Y=127
ROW_Y=147

# A marker of ours in the clipboard first: the copy has arrived once the marker is gone (asked
# too early, the clipboard would still hold the marker, or nothing at all).
clipboard_copied_() {
  local now
  now=$(xclip -o -selection clipboard 2>/dev/null)
  [ -n "$now" ] && [ "$now" != "marker-before-copy" ]
}
copied_lastname() {
  printf 'marker-before-copy' | xclip -i -selection clipboard 2>/dev/null
  e2e_key "$MAIN" ctrl+c
  e2e_wait_until 30 "Ctrl+C copied nothing" clipboard_copied_
  xclip -o -selection clipboard 2>/dev/null | sed -n 2p | cut -f2
}

browsers_open e "Employee"
e2e_screenshot "$shots/browsers_grid_before.png"
# The name typed below: the sample's employee 5 (the program holds the file meanwhile, so the
# expected names are read once it has closed).
typed="barrenechea"

# Clicks and keys reach the window in the order they are sent, each handled before the next.
e2e_click "$MAIN" "$LASTNAME_X" "$TITLE_Y"
e2e_click "$MAIN" "$LASTNAME_X" "$ROW_Y"
e2e_key "$MAIN" ctrl+Home
e2e_screenshot "$shots/browsers_grid_sorted.png"
first_shown=$(copied_lastname)

# Typed in the grid, in small letters: the find bar opens and the grid moves to the name.
xdotool type --delay 80 "$typed"
e2e_screenshot "$shots/browsers_grid_found.png"
e2e_key "$MAIN" Escape
found_shown=$(copied_lastname)

e2e_close_main_window "$MAIN"
e2e_expect_exit "$E2E_PID" 0
first=$(browsers_sql "select first 1 LASTNAME from EMPLOYEE order by LASTNAME, FIRSTNAME")
found=$(browsers_sql "select first 1 LASTNAME from EMPLOYEE
  where lower(LASTNAME) starting with '$typed' order by LASTNAME, FIRSTNAME")
[ -n "$first" ] && [ "$first_shown" = "$first" ] ||
  e2e_fail "the first row after ordering is '$first_shown', not '$first'"
[ -n "$found" ] && [ "$found_shown" = "$found" ] || e2e_fail "typing '$typed' reached '$found_shown'"
echo "ok: ordered by LASTNAME ($first first) and found $found by typing"
