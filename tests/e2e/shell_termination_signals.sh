#!/usr/bin/env bash
# SIGTERM and SIGINT end the real program the normal way, on the welcome page and with a table
# open and an edit pending: exit code 0, the geometry written to the settings file, the edit
# rolled back, and the database file free for the next user.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/browsers_common.sh"
browsers_setup "$1" "$2"

first_category() {
  browsers_sql "select CATEGORY from BIOLIFE order by SPECIES_NO rows 1"
}
original=$(first_category)
[ -n "$original" ] || e2e_fail "no species in the sample database"

# expect_geometry_written SIGNAL X Y W H: the main window's section as the normal close writes it.
expect_geometry_written() {
  local section
  section=$(sed -n '/^\[MAINSDI\]/,$p' "$E2E_INI" | tr '\n' ' ')
  [ "$section" = "[MAINSDI] ISMAXIMIXED=0 TOP=$3 LEFT=$2 WIDTH=$4 HEIGHT=$5 " ] ||
    e2e_fail "SIG$1: settings file reads: $(cat "$E2E_INI")"
}

# Before any table is open.
read -r x y w h <<<"$(e2e_window_geometry "$MAIN")"
kill -s TERM "$E2E_PID"
e2e_expect_exit "$E2E_PID" 0
expect_geometry_written TERM "$x" "$y" "$w" "$h"
echo "ok: SIGTERM on the welcome page ended the program with code 0"

for signal in TERM INT; do
  e2e_start_app
  MAIN=$(e2e_wait_window " - Help( — Corvandel)?$")
  browsers_open b "Biolife"
  # An edit of the first row's category, written into the record but never saved.
  e2e_key_switch "$MAIN" alt+m
  e2e_key "$MAIN" Return ctrl+a
  browsers_type_field "Cambiado"
  read -r x y w h <<<"$(e2e_window_geometry "$MAIN")"
  sed -i '/^\[MAINSDI\]/,$d' "$E2E_INI"
  kill -s "$signal" "$E2E_PID"
  e2e_expect_exit "$E2E_PID" 0
  expect_geometry_written "$signal" "$x" "$y" "$w" "$h"
  grep -q "^DATABASENAME=$BROWSERS_DB\$" "$E2E_INI" || e2e_fail "SIG$signal: connection lost"
  now=$(first_category)
  [ "$now" = "$original" ] || e2e_fail "SIG$signal: the pending edit reached the file: $now"
  echo "ok: SIG$signal ended the program with code 0 and geometry $x $y $w $h"
done

# A settings file that cannot be written (a FIFO, a link to /dev/zero): the signal still ends
# the program at once with code 0, and standard error says in Spanish why the geometry was not
# kept. Nothing was read from it either: the window came up as designed.
for kind in fifo zero; do
  rm -f "$E2E_INI"
  if [ "$kind" = fifo ]; then mkfifo "$E2E_INI"; else ln -s /dev/zero "$E2E_INI"; fi
  e2e_start_app
  MAIN=$(e2e_wait_window "VANTARO 2007 - \\(2007\\.5\\.2\\.23\\) - Help")
  log="$E2E_DIR/app-${#E2E_APP_PIDS[@]}.log"
  kill -s TERM "$E2E_PID"
  e2e_expect_exit "$E2E_PID" 0
  grep -qF "corvandel: No se puede escribir el archivo de configuración «$E2E_INI»: no es un archivo normal." \
    "$log" || e2e_fail "$kind: no report on standard error: $(cat "$log")"
  if [ "$kind" = fifo ]; then [ -p "$E2E_INI" ]; else [ -L "$E2E_INI" ]; fi ||
    e2e_fail "$kind: the settings file was replaced"
  echo "ok: SIGTERM with a settings file that is a $kind ended the program and said why"
done
