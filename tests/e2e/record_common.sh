# Helpers shared by the record module's end-to-end tests (sourced after lib.sh).
#   record_make_database CORVANDEL MAKE_SAMPLE_DB
#                                          Makes the sample database ($RECORD_DB) with the
#                                          maker and names it in the settings file.
#   record_setup CORVANDEL MAKE_SAMPLE_DB  The same, then starts the program under Xvfb;
#                                          sets $MAIN (window id).
#   record_open_employees                  Menu "Tablas" > "Employee"; waits for its caption.
#   record_sql SQL                         Runs one query with isql-fb and prints the rows.

record_make_database() {
  e2e_init "$1"
  RECORD_DB="$E2E_DIR/muestra.fdb"
  "$2" "$RECORD_DB" >"$E2E_DIR/maker.log" 2>&1 || e2e_fail "make_sample_db: $(cat "$E2E_DIR/maker.log")"
  printf '[CONEXION]\nDATABASENAME=%s\n' "$RECORD_DB" >"$E2E_INI"
}

record_setup() {
  record_make_database "$1" "$2"
  e2e_start_xvfb 1024 768
  e2e_start_app
  MAIN=$(e2e_wait_window " - Help( |$)")
}

record_open_employees() {
  e2e_open_popup "$MAIN" e2e_key "$MAIN" alt+t
  xdotool key e || e2e_fail "could not choose Employee"
  record_expect_module "Employee"
}

record_sql() {
  printf 'set heading off;\n%s;\n' "$1" |
    isql-fb -q -u SYSDBA "$RECORD_DB" 2>&1 | sed -e 's/[[:space:]]*$//' -e '/^$/d'
}

# Waits until the caption names the module (the window keeps its id across switches).
record_expect_module() {
  # The window system may add the program's name after the caption.
  e2e_wait_caption "$MAIN" " - $1( |\$)"
}
