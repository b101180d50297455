#!/usr/bin/env bash
# corvandel-datos-ejemplo as a user runs it: the default data folder, a folder given, no
# overwrite unless told, the settings line printed or written.
set -euo pipefail
command="$1"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home/home" XDG_DATA_HOME="" XDG_CONFIG_HOME="" FIREBIRD_LOCK="$home/locks"
mkdir -p "$HOME" "$FIREBIRD_LOCK"
fail() { echo "FAIL: $*" >&2; exit 1; }
employees() {
  printf 'set heading off;\nselect count(*) from EMPLOYEE;\n' |
    isql-fb -q -u SYSDBA "$1" | tr -d ' \n'
}

"$command" --help | grep -q -- '--sobrescribir' || fail "--help does not list the options"
status=0; "$command" --nada 2>/dev/null || status=$?
[ "$status" = 2 ] || fail "an unknown option ends with $status, not 2"

# The default folder is made, and the printed line names the file, absolute.
data="$HOME/.local/share/corvandel"
out="$("$command")"
[ -f "$data/dbdemos.gdb" ] || fail "no database in the default folder"
grep -qx '\[CONEXION\]' <<<"$out" || fail "no [CONEXION] line in: $out"
grep -qx "DATABASENAME=$data/dbdemos.gdb" <<<"$out" || fail "no DATABASENAME line in: $out"
[ "$(employees "$data/dbdemos.gdb")" -gt 0 ] || fail "the sample database holds no employees"
[ ! -e "$HOME/.config/corvandel" ] || fail "the settings file was written without --configurar"

# An existing database stays unless told; the settings file too.
printf 'set heading off;\ndelete from EMPLOYEE;\ncommit;\n' | isql-fb -q -u SYSDBA "$data/dbdemos.gdb"
status=0; "$command" 2>"$home/err" || status=$?
[ "$status" = 1 ] || fail "a second run ends with $status, not 1"
grep -q 'sobrescribir' "$home/err" || fail "the refusal does not say how to overwrite"
[ "$(employees "$data/dbdemos.gdb")" = 0 ] || fail "the existing database was replaced"
"$command" --sobrescribir >/dev/null
[ "$(employees "$data/dbdemos.gdb")" -gt 0 ] || fail "--sobrescribir did not make it again"
[ -z "$(find "$data" -name 'dbdemos.gdb.*')" ] || fail "a temporary file was left"

# A folder given (relative, with a space), and --configurar keeps the file's other lines.
mkdir -p "$HOME/.config/corvandel"
printf '[APLICACION]\r\nCAPTION=Mi caption\r\n[CONEXION]\r\nDATABASENAME=/otra/base.gdb\r\n' \
  >"$HOME/.config/corvandel/corvandel.INI"
(cd "$home" && "$command" --configurar "mis datos/nuevos" >/dev/null)
[ -f "$home/mis datos/nuevos/dbdemos.gdb" ] || fail "no database in the folder given"
ini="$HOME/.config/corvandel/corvandel.INI"
grep -q "^DATABASENAME=$home/mis datos/nuevos/dbdemos.gdb" "$ini" || fail "settings: $(cat "$ini")"
grep -q '^CAPTION=Mi caption' "$ini" || fail "--configurar lost the caption: $(cat "$ini")"
[ "$(grep -c DATABASENAME "$ini")" = 1 ] || fail "two DATABASENAME lines: $(cat "$ini")"

# A folder that cannot be made: a clear error, exit 1.
touch "$home/fichero"
status=0; "$command" "$home/fichero/sub" 2>"$home/err" || status=$?
[ "$status" = 1 ] && grep -q 'No se puede crear la carpeta' "$home/err" ||
  fail "an impossible folder ended with $status: $(cat "$home/err")"
echo "ok: corvandel-datos-ejemplo"
