# Helpers shared by the table browsers' end-to-end tests (sourced after lib.sh).
#   browsers_setup CORVANDEL MAKE_SAMPLE_DB  Makes the sample database ($BROWSERS_DB), names it
#                                            in the settings file and starts the program under
#                                            Xvfb; sets $MAIN (the main window's id).
#   browsers_open LETTER NAME                Menu "Tablas" > the entry with that access letter;
#                                            waits until the caption names NAME.
#   browsers_answer_question                 Waits for the "Warning" question, answers Yes and
#                                            waits until it has closed.
#   browsers_sql SQL                         Runs one query with isql-fb, prints the rows.

browsers_setup() {
  e2e_init "$1"
  BROWSERS_DB="$E2E_DIR/muestra.fdb"
  "$2" "$BROWSERS_DB" >"$E2E_DIR/maker.log" 2>&1 ||
    e2e_fail "make_sample_db: $(cat "$E2E_DIR/maker.log")"
  printf '[CONEXION]\nDATABASENAME=%s\n' "$BROWSERS_DB" >"$E2E_INI"
  e2e_start_xvfb 1024 768
  e2e_start_app
  MAIN=$(e2e_wait_window " - Help( — Corvandel)?$")
}

browsers_expect_module() {
  # The window system may add the application's name after the caption.
  e2e_wait_caption "$MAIN" " - $1( — Corvandel)?\$"
}

browsers_open() {
  e2e_open_popup "$MAIN" e2e_key "$MAIN" alt+t
  xdotool key "$1" || e2e_fail "could not choose $2"
  browsers_expect_module "$2"
}

browsers_answer_question() {
  local box
  box=$(e2e_wait_window "^Warning$")
  e2e_key "$box" Return
  e2e_wait_no_window "^Warning$"
}

browsers_sql() {
  printf 'set heading off;\n%s;\n' "$1" |
    isql-fb -q -u SYSDBA "$BROWSERS_DB" 2>&1 | sed -e 's/[[:space:]]*$//' -e '/^$/d'
}

# Types one value and moves on with Enter, as a user walks the record page.
browsers_type_field() {
  xdotool type --delay 60 "$1"
  e2e_key "$MAIN" Return
}
