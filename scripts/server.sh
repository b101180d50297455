#!/usr/bin/env bash
# Serves a database folder to several desktops through a Firebird 3 server of Debian's packages,
# run as the current user with a configuration, security database and lock folder of its own.
# The system's own Firebird service and files are left alone.
#
#   scripts/server.sh [--dir FOLDER] [--port PORT] [--aux-port PORT] [--sample-maker PROGRAM]
#
# FOLDER (default build/server) holds everything: root/ (firebird.conf, security database,
# copies of the engine's plugins), lock/, data/ (the served databases; the sample database
# dbdemos.gdb is made there when missing), sysdba.password (the SYSDBA password, generated at
# random, readable by the user only), server.log (the server's own log) and port and aux-port,
# the ports kept from one start to the next so the desktops' DATABASENAME stays right. The
# first start takes free loopback ports, outside the range the kernel gives to outgoing
# connections; --port and --aux-port change them (--aux-port is where the server sends the
# programs the database events, the notices of other users' changes). A server port another program holds is refused at once (an event port is warned
# about); the script never moves to another port by itself. The server listens on 127.0.0.1 only, serves files of FOLDER/data only and
# refuses remote attachments to its security database. Two starts on one folder take turns: the
# second waits while the first sets up, then finds it serving and says so. Once the server
# accepts connections the script prints the DATABASENAME value (also written to
# FOLDER/databasename) and keeps running until Ctrl+C, which stops the server.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

FB_LIB=/usr/lib/x86_64-linux-gnu/firebird/3.0
FB_SERVER=/usr/sbin/firebird
SECURITY_SQL=/usr/share/firebird/3.0/security.sql
# The log file the engine writes in its root folder when told to keep everything there.
FB_LOG_NAME=firebird3.0.log

usage() {
  echo "uso: server.sh [--dir CARPETA] [--port PUERTO] [--aux-port PUERTO] [--sample-maker PROGRAMA]" >&2
  exit 2
}

dir="$ROOT/build/server"
port=""
aux_port=""
sample_maker=""
while (($#)); do
  case "$1" in
    --dir | --port | --aux-port | --sample-maker) (($# >= 2)) || usage ;;&
    --dir) dir="$2"; shift 2 ;;
    --port) port="$2"; shift 2 ;;
    --aux-port) aux_port="$2"; shift 2 ;;
    --sample-maker) sample_maker="$2"; shift 2 ;;
    *) usage ;;
  esac
done

# A port goes into the server's configuration: a number between 1 and 65535, nothing else.
valid_port() {
  [[ "$1" =~ ^[0-9]{1,5}$ ]] && ((10#$1 >= 1 && 10#$1 <= 65535))
}
for given in "$port" "$aux_port"; do
  if [ -n "$given" ] && ! valid_port "$given"; then
    echo "El puerto «$given» no es válido: escriba un número entre 1 y 65535" >&2
    exit 2
  fi
done
[ -z "$port" ] || port=$((10#$port))
[ -z "$aux_port" ] || aux_port=$((10#$aux_port))

for needed in "$FB_SERVER" "$SECURITY_SQL" /usr/bin/isql-fb; do
  [ -e "$needed" ] || { echo "Falta $needed: ejecute scripts/setup.sh" >&2; exit 1; }
done

mkdir -p "$dir"
dir="$(cd "$dir" && pwd)"
root="$dir/root"
umask 077

# Two starts on one folder take turns: start.lock is held while setting up and starting,
# server.lock for as long as the server runs (the server inherits it, so a server left running
# by a killed script still holds it).
exec 8>"$dir/start.lock"
if ! flock -n 8; then
  echo "Otro arranque del servidor en $dir está en curso; se espera a que termine…" >&2
  flock 8
fi
exec 9>"$dir/server.lock"
if ! flock -n 9; then
  running="$(cat "$dir/server.pid" 2>/dev/null || true)"
  echo "Ya hay un servidor en marcha en $dir${running:+ (proceso $running)}:" \
    "DATABASENAME=$(cat "$dir/databasename" 2>/dev/null || echo '?')" >&2
  exit 1
fi

mkdir -p "$root" "$dir/lock" "$dir/data" "$dir/tmp"

# The installed engine's character sets and messages, and copies of its plugins (the engine
# loads a plugin only from a real file in the folder it is told to use); our own configuration.
for item in intl UDF lib firebird.msg plugins.conf; do
  ln -sfn "$FB_LIB/$item" "$root/$item"
done
[ -L "$root/plugins" ] && rm -f "$root/plugins"
mkdir -p "$root/plugins"
for plugin in "$FB_LIB"/plugins/*; do
  copy="$root/plugins/$(basename "$plugin")"
  cmp -s "$plugin" "$copy" || cp --remove-destination "$plugin" "$copy"
done
# Everything of the engine in root/, its log included (FB_LOG_NAME there is the folder's
# server.log).
export FIREBIRD_BOOT_BUILD=1
ln -sfn ../server.log "$root/$FB_LOG_NAME"
# The security database is the server's own business: no remote attachment, whatever path or
# alias names it.
cat >"$root/databases.conf" <<EOF
# Written by scripts/server.sh for this folder alone.
security.db = $root/security3.fdb
{
	RemoteAccess = false
}
EOF

# Is anything listening on this loopback port? (any address: 0.0.0.0 and [::] take it too)
port_taken() {
  ss -Htln "sport = :$1" 2>/dev/null | grep -q .
}

# Does any socket of this machine have this local port (listening, connected or closing)?
port_in_use() {
  ss -Htan "sport = :$1" 2>/dev/null | grep -q .
}

# Fresh ports come from outside the range the kernel hands to outgoing connections: a port in it
# can be held by any program's connection at the moment the server wants it, and the event port
# is only opened when a desktop first asks for events, long after the start. Prints the first
# port and how many there are.
fresh_port_pool() {
  local low=32768 high=60999
  read -r low high </proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || true
  if ((low > 11024)); then
    echo "10000 $((low - 10000))"
  elif ((high < 64511)); then
    echo "$((high + 1)) $((65535 - high))"
  else
    echo "20000 40000"  # the whole range is handed out: any free port will do
  fi
}

free_port() {
  local candidate first count
  read -r first count < <(fresh_port_pool)
  for _ in $(seq 200); do
    candidate=$((first + (RANDOM * 32768 + RANDOM) % count))
    [ "$candidate" = "${1:-}" ] && continue
    port_in_use "$candidate" || { echo "$candidate"; return; }
  done
  echo "No se encuentra un puerto libre" >&2
  exit 1
}

refuse_taken() {
  local which="$1" number="$2" option="$3"
  echo "El puerto $number de 127.0.0.1 ($which) ya lo está usando otro programa." >&2
  echo "Pare ese programa, o elija otro puerto con $option PUERTO (los puestos tendrán que cambiar" \
    "su DATABASENAME si cambia el puerto del servidor)." >&2
  exit 1
}

write_config() {
  cat >"$root/firebird.conf" <<EOF
# Written by scripts/server.sh for this folder alone.
RemoteBindAddress = 127.0.0.1
RemoteServicePort = $chosen_port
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

# The ports: as given, else as kept from the last start, else free ones (then kept).
stored() { cat "$dir/$1" 2>/dev/null | tr -d '[:space:]' || true; }
chosen_port="${port:-$(stored port)}"
valid_port "$chosen_port" || chosen_port=""
chosen_aux_port="${aux_port:-$(stored aux-port)}"
valid_port "$chosen_aux_port" || chosen_aux_port=""
fresh_port=""
if [ -z "$chosen_port" ]; then
  chosen_port="$(free_port "$chosen_aux_port")"
  fresh_port=yes
fi
if [ "$chosen_aux_port" = "$chosen_port" ]; then
  echo "El puerto de los avisos (--aux-port) tiene que ser otro que el del servidor ($chosen_port)" >&2
  exit 2
fi
[ -n "$chosen_aux_port" ] || chosen_aux_port="$(free_port "$chosen_port")"
port_taken "$chosen_port" && refuse_taken "el del servidor" "$chosen_port" --port
# The event port is opened only when a desktop asks for events: the server runs without it,
# the desktops then say they get no notices of changes.
if port_taken "$chosen_aux_port"; then
  echo "Aviso: el puerto $chosen_aux_port de 127.0.0.1 (el de los avisos de cambios) ya lo está" \
    "usando otro programa; los puestos no recibirán los avisos de cambios mientras siga ocupado" \
    "(--aux-port PUERTO elige otro)." >&2
fi
write_config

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

# Started until it listens. A port taken meanwhile by someone else is reported, or, when the
# port was picked here a moment ago and no desktop knows it yet, another free one is tried.
for attempt in 1 2 3 4 5; do
  log_start=$(($(stat -c %s "$dir/server.log" 2>/dev/null || echo 0) + 1))
  echo "== $(date '+%F %T') server.sh: arranque en el puerto $chosen_port" >>"$dir/server.log"
  "$FB_SERVER" >>"$dir/server.log" 2>&1 8>&- &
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
  if port_taken "$chosen_port" && { [ -z "$fresh_port" ] || [ "$attempt" = 5 ]; }; then
    refuse_taken "el del servidor" "$chosen_port" --port
  fi
  if [ -z "$fresh_port" ] || [ "$attempt" = 5 ]; then
    echo "El servidor no ha arrancado en el puerto $chosen_port:" >&2
    tail -c "+$log_start" "$dir/server.log" >&2
    exit 1
  fi
  chosen_port="$(free_port "$chosen_aux_port")"
  write_config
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
[ -n "$ready" ] || {
  echo "El servidor no acepta conexiones:" >&2
  tail -c "+$log_start" "$dir/server.log" >&2
  exit 1
}
echo "$name" >"$dir/databasename"
# Kept for the next start, so the desktops' DATABASENAME stays right.
echo "$chosen_port" >"$dir/port"
echo "$chosen_aux_port" >"$dir/aux-port"
# Set up and serving: another start on this folder may now look, and will find it running.
exec 8>&-
cat <<EOF
Servidor Firebird en marcha en 127.0.0.1, puerto $chosen_port (carpeta $dir).
Los avisos de cambios (eventos de la base de datos) salen por el puerto $chosen_aux_port (RemoteAuxPort).
En corvandel.INI, sección [CONEXION]:
DATABASENAME=$name
Usuario: SYSDBA. La contraseña está en $dir/sysdba.password (solo la puede leer usted):
escríbala cuando el programa la pida, o désela antes de arrancarlo con
  export ISC_PASSWORD="\$(cat '$dir/sysdba.password')"
Otras bases de datos se sirven dejándolas en $dir/data. El registro del servidor está en
$dir/server.log. El puerto se conserva al volver a arrancar (--port PUERTO lo cambia).
Pulse Ctrl+C para parar el servidor.
EOF

wait "$server_pid" || true
server_pid=""
echo "El servidor se ha parado." >&2
exit 1
