#!/usr/bin/env bash
# The animal browser in the real program: "Tablas" > "Animals", Añadir, walk the record page
# with Enter, save on the picture with Yes, close; the row is in the database file. Leaves
# screenshots of the grid page and of a record page with its picture.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/browsers_common.sh"
browsers_setup "$1" "$2"
shots="$(e2e_artifacts_dir)"

[ -z "$(browsers_sql "select NAME from ANIMALS where NAME = 'Okapi'")" ] || e2e_fail "Okapi exists"
browsers_open a "Animals"
e2e_screenshot "$shots/browsers_animals_grid.png"

# A record page with a picture: Modificar on the first row, then Cancelar.
e2e_key_switch "$MAIN" alt+m
e2e_screenshot "$shots/browsers_animals_record.png"
e2e_key_switch "$MAIN" alt+c

e2e_key_switch "$MAIN" alt+a
browsers_type_field "Okapi"
browsers_type_field "3"
browsers_type_field "250"
browsers_type_field "Selva"
# The focus is on the picture now: Enter asks whether to save.
e2e_key "$MAIN" Return
browsers_answer_question
e2e_screenshot "$shots/browsers_animals_saved.png"
e2e_key_switch "$MAIN" alt+v

# The employee browser's two pages, for the record.
browsers_open e "Employee"
page_pixels_() { import -window "$MAIN" -crop "2000x300+0+100" -depth 8 rgb:- 2>/dev/null | md5sum; }
employee_page_changed_() { [ "$(page_pixels_)" != "$1" ]; }
grid=$(page_pixels_)
e2e_screenshot "$shots/browsers_employee_grid.png"
# The "Ficha" tab, right of the grid page's tab.
e2e_click "$MAIN" 307 94
# The record tab shows the employee's fields where the grid was.
e2e_wait_until 30 "the Ficha tab did not open" employee_page_changed_ "$grid"
e2e_screenshot "$shots/browsers_employee_record.png"
e2e_close_main_window "$MAIN"
e2e_expect_exit "$E2E_PID" 0

row=$(browsers_sql "select NAME || '|' || SIZ_ || '|' || WEIGHT || '|' || AREA from ANIMALS
  where NAME = 'Okapi'")
[ "$row" = "Okapi|3|250|Selva" ] || e2e_fail "the new animal reads '$row'"
echo "ok: added animal ($row)"
