#!/usr/bin/env bash
# The species browser in the real program: "Tablas" > "Biolife", Añadir, walk the record page
# with Enter (notes included), save on the picture with Yes, close; the row and its notes are
# in the database file. Leaves screenshots of the grid page and of a record page with picture.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/browsers_common.sh"
browsers_setup "$1" "$2"
shots="$(e2e_artifacts_dir)"

[ -z "$(browsers_sql "select SPECIES_NO from BIOLIFE where SPECIES_NO = 90901")" ] ||
  e2e_fail "species 90901 exists"
browsers_open b "Biolife"
e2e_screenshot "$shots/browsers_species_grid.png"

e2e_key_switch "$MAIN" alt+m
e2e_screenshot "$shots/browsers_species_record.png"
e2e_key_switch "$MAIN" alt+c

e2e_key_switch "$MAIN" alt+a
browsers_type_field "90901"
browsers_type_field "Tiburon"
browsers_type_field "Tiburon azul"
browsers_type_field "Prionace glauca"
browsers_type_field "380"
browsers_type_field "150"
browsers_type_field "Cruza oceanos enteros."
e2e_key "$MAIN" Return
browsers_answer_question
e2e_screenshot "$shots/browsers_species_saved.png"
e2e_key_switch "$MAIN" alt+v
e2e_close_main_window "$MAIN"
e2e_expect_exit "$E2E_PID" 0

row=$(browsers_sql "select cast(SPECIES_NO as integer) || '|' || CATEGORY || '|' ||
  COMMON_NAME || '|' || SPECIES_NAME || '|' || cast(LENGTH__CM_ as integer) || '|' ||
  cast(LENGTH_IN as integer) || '|' || cast(NOTES as varchar(200)) from BIOLIFE
  where SPECIES_NO = 90901")
expected="90901|Tiburon|Tiburon azul|Prionace glauca|380|150|Cruza oceanos enteros."
[ "$row" = "$expected" ] || e2e_fail "the new species reads '$row'"
echo "ok: added species ($row)"
