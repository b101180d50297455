#!/usr/bin/env bash
# Serves a database folder to several desktops through a Firebird 3 server of Debian's packages,
# run as the current user with a configuration, security database and lock folder of its own.
# The system's own Firebird service and files are left alone.
#
#   scripts/server.sh [--dir FOLDER] [--port PORT] [--aux-port PORT] [--sample-maker PROGRAM]
#
# FOLDER (default build/server) holds everything: root/ (firebird.conf, security database),
# lock/, data/ (the served databases; the sample database dbdemos.gdb is made there when
# missing) and sysdba.password (the SYSDBA password, generated at random, readable by the user
# only). PORT defaults to a free loopback port; so does the --aux-port one, where the server
# sends the programs the database events (the notices of other users' changes), on 127.0.0.1
# too. The server listens on 127.0.0.1 only and serves
# files of FOLDER/data only. Once it accepts connections the script prints the DATABASENAME value
# (also written to FOLDER/databasename) and keeps running until Ctrl+C, which stops the server.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

FB_LIB=/usr/lib/x86_64-linux-gnu/firebird/3.0
FB_SERVER=/usr/sbin/firebird
SECURITY_SQL=/usr/share/firebird/3.0/security.sql

dir="$ROOT/build/server"
port=""
aux_port=""
sample_maker=""
while (($#)); do
  case "$1" in
    --dir) dir="$2"; shift 2 ;;
    --port) port="$2"; shift 2 ;;
    --aux-port) aux_port="$2"; shift 2 ;;
    --sample-maker) sample_maker="$2"; shift 2 ;;
    *) echo "uso: server.sh [--dir CARPETA] [--port PUERTO] [--aux-port PUERTO] [--sample-maker PROGRAMA]" >&2; exit 2 ;;
  esac
done

for needed in "$FB_SERVER" "$SECURITY_SQL" /usr/bin/isql-fb; do
  [ -e "$needed" ] || { echo "Falta $needed: ejecute scripts/setup.sh" >&2; exit 1; }
done

mkdir -p "$dir"
dir="$(cd "$dir" && pwd)"
root="$dir/root"
umask 077
mkdir -p "$root" "$dir/lock" "$dir/data" "$dir/tmp"

if [ -f "$dir/server.pid" ] && kill -0 "$(cat "$dir/server.pid")" 2>/dev/null; then
  echo "Ya hay un servidor en marcha en $dir (proceso $(cat "$dir/server.pid"))" >&2
  exit 1
fi

# The installed engine's plugins, character sets and messages; our own configuration.
for item in plugins intl UDF firebird.msg plugins.conf; do
  ln -sfn "$FB_LIB/$item" "$root/$item"
done
: >"$root/databases.conf"

free_port() {
  local candidate
  for _ in $(seq 200); do
    candidate=$((20000 + RANDOM % 40000))
    ss -Htln "sport = :$candidate" 2>/dev/null | grep -q . || { echo "$candidate"; return; }
  done
  echo "No se encuentra un puerto libre" >&2
  exit 1
}

write_config() {
  cat >"$root/firebird.conf" <<EOF
# Written by scripts/server.sh for this folder alone.
RemoteBindAddress = 127.0.0.1
RemoteServicePort = $1
# The events' own connection: a fixed port (a firewall can let it through), on loopback too.
RemoteAuxPort = $chosen_aux_port
SecurityDatabase = $root/security3.fdb
DatabaseAccess = Restrict $dir/data
ServerMode = Super
UdfAccess = None
EOF
}

export FIREBIRD="$root" FIREBIRD_LOCK="$dir/lock" FIREBIRD_TMP="$dir/tmp"
unset ISC_USER ISC_PASSWORD

chosen_port="${port:-$(free_port)}"
chosen_aux_port="${aux_port:-}"
while [ -z "$chosen_aux_port" ] || [ "$chosen_aux_port" = "$chosen_port" ]; do
  chosen_aux_port="$(free_port)"
done
write_config "$chosen_port"

# The security database and the SYSDBA password, made once. The password goes to isql-fb
# through a pipe, never on a command line.
if [ ! -f "$root/security3.fdb" ] || [ ! -s "$dir/sysdba.password" ]; then
  rm -f "$root/security3.fdb"
  echo "create database '$root/security3.fdb';" | isql-fb -q
  isql-fb -q -user SYSDBA -i "$SECURITY_SQL" "$root/security3.fdb"
  password="$(head -c 48 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 20)"
  printf '%s\n' "$password" >"$dir/sysdba.password"
  chmod 600 "$dir/sysdba.password"
  printf "create or alter user SYSDBA password '%s' using plugin Srp;\ncommit;\n" "$password" |
    isql-fb -q -user SYSDBA "$root/security3.fdb"
  unset password
fi

database="$dir/data/dbdemos.gdb"
if [ ! -f "$database" ]; then
  if [ -z "$sample_maker" ]; then
    for candidate in "$ROOT"/build/{run,dev,test}/tools/make_sample_db; do
      [ -x "$candidate" ] && { sample_maker="$candidate"; break; }
    done
  fi
  if [ -z "$sample_maker" ]; then
    "$ROOT/scripts/setup.sh"
    configure_and_build "$ROOT/build/run" -DCMAKE_BUILD_TYPE=Release -DCORVANDEL_BENCH=OFF
    sample_maker="$ROOT/build/run/tools/make_sample_db"
  fi
  echo "Creando la base de datos de ejemplo $database"
  "$sample_maker" "$database"
fi

server_pid=""
# A request that reaches the server while it is still setting up can go unheard: it is sent
# again until the server has gone, and a server that ignores it for ten seconds is killed.
stop_server() {
  if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
    for i in $(seq 100); do
      kill -0 "$server_pid" 2>/dev/null || break
      ((i % 20 == 1)) && kill -TERM "$server_pid" 2>/dev/null
      sleep 0.1
    done
    kill -KILL "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -f "$dir/server.pid" "$dir/databasename"
}
trap 'stop_server; exit 0' INT TERM
trap stop_server EXIT

# Started until it listens; a port taken meanwhile by someone else means another try.
for attempt in 1 2 3 4 5; do
  "$FB_SERVER" >"$dir/server.log" 2>&1 &
  server_pid=$!
  listening=""
  for _ in $(seq 600); do
    kill -0 "$server_pid" 2>/dev/null || break
    if ss -Htlnp "sport = :$chosen_port" 2>/dev/null | grep -q "pid=$server_pid,"; then
      listening=yes
      break
    fi
    sleep 0.1
  done
  [ -n "$listening" ] && break
  stop_server
  server_pid=""
  if [ -n "$port" ] || [ "$attempt" = 5 ]; then
    echo "El servidor no ha arrancado en el puerto $chosen_port:" >&2
    cat "$dir/server.log" >&2
    exit 1
  fi
  chosen_port="$(free_port)"
  while [ "$chosen_port" = "$chosen_aux_port" ]; do chosen_port="$(free_port)"; done
  write_config "$chosen_port"
done
echo "$server_pid" >"$dir/server.pid"

name="127.0.0.1/$chosen_port:$database"
# Ready once a real attachment works: only then does the server also heed a request to stop.
ready=""
for _ in $(seq 300); do
  if echo "select 1 from rdb\$database;" |
    ISC_PASSWORD="$(cat "$dir/sysdba.password")" isql-fb -q -user SYSDBA "$name" >/dev/null 2>&1; then
    ready=yes
    break
  fi
  sleep 0.1
done
[ -n "$ready" ] || { echo "El servidor no acepta conexiones:" >&2; cat "$dir/server.log" >&2; exit 1; }
echo "$name" >"$dir/databasename"
cat <<EOF
Servidor Firebird en marcha en 127.0.0.1, puerto $chosen_port (carpeta $dir).
Los avisos de cambios (eventos de la base de datos) salen por el puerto $chosen_aux_port (RemoteAuxPort).
En corvandel.INI, sección [CONEXION]:
DATABASENAME=$name
Usuario: SYSDBA. La contraseña está en $dir/sysdba.password (solo la puede leer usted):
escríbala cuando el programa la pida, o désela antes de arrancarlo con
  export ISC_PASSWORD="\$(cat '$dir/sysdba.password')"
Otras bases de datos se sirven dejándolas en $dir/data.
Pulse Ctrl+C para parar el servidor.
EOF

wait "$server_pid" || true
server_pid=""
echo "El servidor se ha parado." >&2
exit 1
