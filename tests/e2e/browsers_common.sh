# Helpers shared by the table browsers' end-to-end tests (sourced after lib.sh).
#   browsers_setup CORVANDEL MAKE_SAMPLE_DB  Makes the sample database ($BROWSERS_DB), names it
#                                            in the settings file and starts the program under
#                                            Xvfb; sets $MAIN (the main window's id).
#   browsers_open LETTER NAME                Menu "Tablas" > the entry with that access letter;
#                                            waits until the caption names NAME.
#   browsers_answer_question                 Waits for the "Warning" question and answers Yes.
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
  local name="$1" i
  for i in $(seq 50); do
    # The window system may add the application's name after the caption.
    xdotool getwindowname "$MAIN" 2>/dev/null | grep -qE -- " - $name( — Corvandel)?\$" &&
      return 0
    sleep 0.1
  done
  e2e_fail "caption '$(xdotool getwindowname "$MAIN")' does not name $name"
}

browsers_open() {
  e2e_key "$MAIN" alt+t
  sleep 0.5
  e2e_key "$MAIN" "$1"
  browsers_expect_module "$2"
  sleep 0.5
}

browsers_answer_question() {
  local box
  box=$(e2e_wait_window "^Warning$" 10)
  sleep 0.3
  e2e_key "$box" Return
  sleep 0.5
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
