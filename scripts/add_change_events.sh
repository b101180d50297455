#!/usr/bin/env bash
# Adds to a database the triggers that announce every committed change of its tables to the
# programs working on it, so that their browsers show other users' work as it is saved:
# one after-trigger per table (<TABLE>_AVISA_CAMBIOS) posting the event <TABLE>_CAMBIOS on every
# insert, update and delete. The sample database has them from the start.
#
#   scripts/add_change_events.sh DATABASE [TABLE...]
#
# DATABASE is written as in DATABASENAME: a file (opened through the embedded engine: no program
# may have it open) or host/port:/path through a server. TABLE defaults to EMPLOYEE, BIOLIFE and
# ANIMALS, those of them the database has. Running it again changes nothing: each trigger is
# created, or replaced by the same one. The user is ISC_USER (SYSDBA by default), the password
# ISC_PASSWORD, as for isql-fb; it must be allowed to change the tables' definitions.
set -euo pipefail

if (($# < 1)); then
  echo "uso: add_change_events.sh BASE_DE_DATOS [TABLA...]" >&2
  exit 2
fi
database="$1"
shift
tables=("$@")
explicit=yes
if ((${#tables[@]} == 0)); then
  tables=(EMPLOYEE BIOLIFE ANIMALS)
  explicit=""
fi
command -v isql-fb >/dev/null || { echo "Falta isql-fb: ejecute scripts/setup.sh" >&2; exit 1; }

user="${ISC_USER:-SYSDBA}"
# The names go into the statements: only plain identifiers are taken.
for table in "${tables[@]}"; do
  [[ "$table" =~ ^[A-Za-z][A-Za-z0-9_\$]{0,30}$ ]] ||
    { echo "Nombre de tabla no válido: '$table'" >&2; exit 2; }
done

isql() { isql-fb -q -user "$user" "$@" "$database"; }

# The tables of the list that the database has, by their names in capitals.
existing="$(
  {
    echo "set heading off;"
    echo "select trim(rdb\$relation_name) from rdb\$relations"
    echo "where rdb\$system_flag = 0 and rdb\$view_blr is null;"
  } | isql
)"
script="set term ^ ;"$'\n'
added=()
for table in "${tables[@]}"; do
  upper="${table^^}"
  if ! grep -qx "[[:space:]]*$upper[[:space:]]*" <<<"$existing"; then
    if [ -n "$explicit" ]; then
      echo "La base de datos no tiene la tabla $upper" >&2
      exit 1
    fi
    continue
  fi
  trigger="${upper:0:17}_AVISA_CAMBIOS"
  script+="create or alter trigger $trigger for $upper
active after insert or update or delete position 32000
as
begin
  post_event '${upper}_CAMBIOS';
end^"$'\n'
  added+=("$upper")
done
((${#added[@]} > 0)) || { echo "La base de datos no tiene ninguna de las tablas" >&2; exit 1; }
script+="set term ; ^"$'\n'"commit;"$'\n'
isql -bail <<<"$script"
echo "Avisos de cambios puestos en: ${added[*]}"
