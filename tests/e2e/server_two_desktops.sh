#!/usr/bin/env bash
# Two copies of the program (two logons: each its own runtime folder) on one database served by
# scripts/server.sh. Both modify employee 2 in the record module; the first saves; the second's
# Guardar asks about the other user's change instead of overwriting it; after "Descartar mis
# cambios" the second shows the first's value, and the file keeps it. Then, both back in the
# employee browser, the first saves a salary and the second's grid shows it by itself. Last, the
# second leaves an edit of employee 14 pending, the server restarts and another user deletes an
# earlier employee: its Guardar, the first action after the restart, saves employee 14 and no
# other, and the first copy, idle meanwhile, modifies and saves at once too.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/record_common.sh"
e2e_init "$1"
[ -x /usr/sbin/firebird ] || { echo "SKIP: the Firebird server package is not installed"; exit 0; }

server_dir="$E2E_DIR/server"
# Starts the server on the folder (again: on the port it kept) and waits until it serves.
start_server() {
  rm -f "$server_dir/databasename"
  bash "$(dirname "$0")/../../scripts/server.sh" --dir "$server_dir" --sample-maker "$SAMPLE_MAKER" \
    >>"$E2E_DIR/server.log" 2>&1 &
  server_pid=$!
  for _ in $(seq 600); do
    [ -s "$server_dir/databasename" ] && break
    kill -0 "$server_pid" 2>/dev/null || e2e_fail "server did not start: $(cat "$E2E_DIR/server.log")"
    sleep 0.1
  done
  [ -s "$server_dir/databasename" ] || e2e_fail "server not ready: $(cat "$E2E_DIR/server.log")"
}
SAMPLE_MAKER="$2"
trap 'kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null; e2e_cleanup' EXIT
start_server
RECORD_DB="$(cat "$server_dir/databasename")"
printf '[CONEXION]\nDATABASENAME=%s\n' "$RECORD_DB" >"$E2E_INI"
# The client library (the program's and isql-fb's) takes the password from its variable.
ISC_PASSWORD="$(cat "$server_dir/sysdba.password")"
export ISC_PASSWORD

e2e_start_xvfb 1024 768
e2e_start_app
FIRST_PID=$E2E_PID
FIRST=$(e2e_wait_window " - Help( |$)")
# The second logon: a runtime folder of its own, so the single-instance lock lets it start.
E2E_RUNTIME="$E2E_DIR/runtime2"
mkdir -m 700 "$E2E_RUNTIME"
e2e_start_app
SECOND_PID=$E2E_PID
SECOND=""
for _ in $(seq 300); do
  SECOND=$(e2e_search_windows_ --name " - Help( |$)" | grep -vx "$FIRST" | head -n1)
  [ -n "$SECOND" ] && break
  sleep 0.1
done
[ -n "$SECOND" ] || e2e_fail "the second copy shows no window"

# Both open employee 2 in the record module and type a first name.
edit_first_name() {
  MAIN="$1"
  record_open_employees
  # The two windows overlap, so the switch is not visible: the keys that follow queue behind it.
  e2e_key "$MAIN" alt+m
  e2e_key "$MAIN" Return ctrl+a
  xdotool type --delay 60 "$2"
  e2e_key "$MAIN" Return
}
edit_first_name "$FIRST" "Primero"
edit_first_name "$SECOND" "Segundo"

first_name_is_() { [ "$(record_sql "select FIRSTNAME from EMPLOYEE where EMPNO = 2")" = "$1" ]; }
e2e_key "$FIRST" alt+g
e2e_wait_until 30 "the first copy's save is not in the database" first_name_is_ Primero

# The second save asks; nothing is written meanwhile.
e2e_key "$SECOND" alt+g
question=$(e2e_wait_window "^Corvandel$" 20)
e2e_screenshot "$(e2e_artifacts_dir)/server_two_desktops_question.png"
[ "$(record_sql "select FIRSTNAME from EMPLOYEE where EMPNO = 2")" = "Primero" ] ||
  e2e_fail "the second save overwrote the first while asking"
e2e_key "$question" alt+d
e2e_wait_until 30 "the question stayed open" e2e_no_window_ "^Corvandel$"

# The second copy now shows the first's value: the first-name edit (before the last name, where
# Enter left the focus) holds it.
clipboard_holds_() { [ "$(xclip -o -selection clipboard 2>/dev/null)" = "$1" ]; }
e2e_key "$SECOND" shift+Tab ctrl+a ctrl+c
e2e_wait_until 30 "the second copy never showed Primero after discarding" clipboard_holds_ Primero
shown=$(xclip -o -selection clipboard 2>/dev/null)
e2e_screenshot "$(e2e_artifacts_dir)/server_two_desktops_discarded.png"
[ "$shown" = "Primero" ] || e2e_fail "the second copy shows '$shown' after discarding"

# Both back in the employee browser, on employee 2.
for main in "$SECOND" "$FIRST"; do
  MAIN="$main"
  e2e_key "$MAIN" alt+v
  record_expect_module "Employee"
done
# The second's grid as it is (Ctrl+C copies the rows it holds; it reads nothing anew).
grid_row_holds_() {
  e2e_key "$SECOND" ctrl+c
  xclip -o -selection clipboard 2>/dev/null | grep -q "$1"
}
e2e_wait_until 30 "the second copy's grid does not show employee 2" grid_row_holds_ "Primero"
grid_row_holds_ 61234 && e2e_fail "the salary is there before it is saved"

# The first one saves a salary for employee 2: Modificar, Enter to the salary, type, Guardar.
MAIN="$FIRST"
e2e_key "$MAIN" alt+m
e2e_key "$MAIN" Return Return Return Return Return ctrl+a
xdotool type --delay 60 "61234"
e2e_key "$MAIN" Tab alt+g
salary_is_() {
  [ "$(record_sql "select cast(SALARY as integer) from EMPLOYEE where EMPNO = 2" | tr -d ' ')" = "$1" ]
}
e2e_wait_until 30 "the first copy's salary is not in the database" salary_is_ 61234
e2e_key "$MAIN" alt+v
record_expect_module "Employee"

# No key goes to the second copy until its grid is looked at: the change came by itself.
e2e_wait_until 10 "the second copy's grid never showed the saved salary" grid_row_holds_ 61234
e2e_screenshot "$(e2e_artifacts_dir)/server_two_desktops_live.png"

# The second copy moves down to employee 14 (2, 4, 5, 8, 11, 14) and leaves a first name typed
# in its record, unsaved.
MAIN="$SECOND"
e2e_key "$MAIN" Down Down Down Down Down
e2e_key "$MAIN" alt+m
e2e_key "$MAIN" Return ctrl+a
xdotool type --delay 60 "Reinicio"
e2e_key "$MAIN" Return

# The server restarts, and another user deletes an employee before 14.
kill "$server_pid"
wait "$server_pid" 2>/dev/null
start_server
[ "$(cat "$server_dir/databasename")" = "$RECORD_DB" ] || e2e_fail "the server came back elsewhere"
record_sql "delete from EMPLOYEE where EMPNO = 4; commit" >/dev/null
[ -z "$(record_sql "select EMPNO from EMPLOYEE where EMPNO = 4")" ] || e2e_fail "4 not deleted"

# Guardar is the second copy's first action since: it connects again and saves employee 14.
e2e_key "$MAIN" alt+g
first_name_of_is_() {
  [ "$(record_sql "select FIRSTNAME from EMPLOYEE where EMPNO = $1")" = "$2" ]
}
e2e_wait_until 30 "the save after the restart is not in the database" first_name_of_is_ 14 Reinicio
e2e_no_window_ "^Corvandel$" || e2e_fail "the save after the restart showed a message"
[ "$(record_sql "select count(*) from EMPLOYEE where FIRSTNAME = 'Reinicio'" | tr -d ' ')" = 1 ] ||
  e2e_fail "the typed first name reached another employee"
first_name_of_is_ 15 Gervasio || e2e_fail "employee 15 changed"
e2e_key "$MAIN" alt+v
record_expect_module "Employee"

# The first copy was idle all along: Modificar and Guardar work at the first try.
MAIN="$FIRST"
e2e_key "$MAIN" alt+m
e2e_key "$MAIN" Return Return Return Return ctrl+a
xdotool type --delay 60 "4321"
e2e_key "$MAIN" Tab alt+g
phone_is_() { [ "$(record_sql "select PHONEEXT from EMPLOYEE where EMPNO = 2")" = "$1" ]; }
e2e_wait_until 30 "the idle copy's save after the restart is not in the database" phone_is_ 4321
e2e_no_window_ "^Corvandel$" || e2e_fail "the idle copy's first actions showed a message"
e2e_key "$MAIN" alt+v
record_expect_module "Employee"
e2e_screenshot "$(e2e_artifacts_dir)/server_two_desktops_restart.png"

for main in "$SECOND" "$FIRST"; do
  MAIN="$main"
  e2e_close_main_window "$MAIN"
done
e2e_expect_exit "$SECOND_PID" 0
e2e_expect_exit "$FIRST_PID" 0
[ "$(record_sql "select FIRSTNAME from EMPLOYEE where EMPNO = 2")" = "Primero" ] ||
  e2e_fail "the first copy's value was lost"
echo "ok: the second save asked, discarding showed the first copy's value, the first's salary showed in the second's grid by itself, and after a server restart both copies saved at once on the right rows"
