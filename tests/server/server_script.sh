#!/usr/bin/env bash
# scripts/server.sh as a clerk's administrator uses it: a restart keeps the port, --port changes
# it, a port another program holds is refused at once in Spanish, two starts on one folder take
# turns, the server's log is in the folder, and the security database is not reachable through
# the server.
#   server_script.sh MAKE_SAMPLE_DB
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
script="$here/../../scripts/server.sh"
sample_maker="$1"
[ -x /usr/sbin/firebird ] || { echo "SKIP: the Firebird server package is not installed"; exit 0; }

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# start NAME DIR [options]: server.sh in the background; waits until it serves or has ended.
# Sets started_pid; returns 0 when it serves.
start() {
  local name="$1" dir="$2"
  shift 2
  bash "$script" --dir "$dir" --sample-maker "$sample_maker" "$@" >"$work/$name.out" 2>&1 &
  started_pid=$!
  pids+=("$started_pid")
  for _ in $(seq 1200); do
    [ -s "$dir/databasename" ] && kill -0 "$started_pid" 2>/dev/null && return 0
    kill -0 "$started_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

stop() {
  kill -TERM "$1" 2>/dev/null
  wait "$1" 2>/dev/null
}

# query NAME SQL: through the server as SYSDBA; prints isql's output.
query() {
  echo "$2" | ISC_PASSWORD="$(cat "$3/sysdba.password")" timeout 60 isql-fb -q -user SYSDBA "$1" 2>&1
}

# A loopback port held by another program for the rest of the test.
python3 -c '
import socket, sys, time
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen()
print(s.getsockname()[1], flush=True)
time.sleep(3600)' >"$work/holder.port" &
holder=$!
pids+=("$holder")
for _ in $(seq 100); do [ -s "$work/holder.port" ] && break; sleep 0.1; done
taken="$(cat "$work/holder.port")"

# --- A restart keeps the port; --port changes it and the change is kept too.
a="$work/a"
if start first "$a"; then
  first_name="$(cat "$a/databasename")"
  # Fresh ports: none in the range outgoing connections are given, where any program's
  # connection could hold the event port when a desktop first asks for it.
  read -r low high </proc/sys/net/ipv4/ip_local_port_range
  for kept in port aux-port; do
    number="$(cat "$a/$kept")"
    ((number >= low && number <= high)) &&
      fail "the $kept $number is in the range of outgoing connections ($low-$high)"
  done
  stop "$started_pid"
  if start second "$a"; then
    [ "$(cat "$a/databasename")" = "$first_name" ] ||
      fail "restart changed the database name: $first_name -> $(cat "$a/databasename")"
    stop "$started_pid"
  else
    fail "restart did not serve: $(cat "$work/second.out")"
  fi
  other="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
  if start chosen "$a" --port "$other"; then
    [[ "$(cat "$a/databasename")" == "127.0.0.1/$other:"* ]] ||
      fail "--port $other not used: $(cat "$a/databasename")"
    stop "$started_pid"
    if start after_chosen "$a"; then
      [[ "$(cat "$a/databasename")" == "127.0.0.1/$other:"* ]] ||
        fail "the port given with --port was not kept: $(cat "$a/databasename")"
      # The log is in the folder: the engine's own log file there is server.log, and the
      # engine has written into it after the script's line for this start.
      [ "$(readlink -f "$a/root/firebird3.0.log")" = "$(readlink -f "$a/server.log")" ] ||
        fail "the engine's log is not the folder's server.log"
      last_start="$(grep -n 'server.sh: arranque' "$a/server.log" | tail -1 | cut -d: -f1)"
      engine_lines="$(tail -n "+$((last_start + 1))" "$a/server.log" | grep -c '[^[:space:]]')"
      ((engine_lines > 0)) || fail "the server wrote nothing into server.log"
      # The security database is refused through the server, by path, by a path through
      # data/, and by its alias; a served database still opens.
      port="$(cat "$a/port")"
      for name in "$a/root/security3.fdb" "$a/data/../root/security3.fdb" security.db; do
        out="$(query "127.0.0.1/$port:$name" "select count(*) from sec\$users;" "$a")"
        grep -q "no permission for remote access" <<<"$out" ||
          fail "security database attached as $name: $out"
      done
      out="$(query "127.0.0.1/$port:$a/data/dbdemos.gdb" "select count(*) from rdb\$database;" "$a")"
      grep -q "1" <<<"$out" || fail "the served database does not open: $out"
      stop "$started_pid"
      # A taken event port is warned about; the server serves all the same.
      kept_aux="$(cat "$a/aux-port")"
      if start aux_taken "$a" --aux-port "$taken"; then
        grep -q "el puerto $taken de 127.0.0.1 (el de los avisos de cambios) ya lo está usando" \
          "$work/aux_taken.out" || fail "no warning for a taken event port: $(cat "$work/aux_taken.out")"
        stop "$started_pid"
      else
        fail "a taken event port stopped the server: $(cat "$work/aux_taken.out")"
      fi
      echo "$kept_aux" >"$a/aux-port"
    else
      fail "restart after --port did not serve: $(cat "$work/after_chosen.out")"
    fi
  else
    fail "--port $other did not serve: $(cat "$work/chosen.out")"
  fi
else
  fail "first start did not serve: $(cat "$work/first.out")"
fi

# --- A taken port is refused at once, in Spanish, whether given or kept from the last start;
# the kept port is not replaced by another one behind the desktops' back.
refused() {
  local name="$1"
  shift
  timeout 60 bash "$script" --sample-maker "$sample_maker" "$@" >"$work/$name.out" 2>&1
  local rc=$?
  [ "$rc" != 0 ] && [ "$rc" != 124 ] || { fail "$name: exit $rc, expected a refusal"; return; }
  grep -q "El puerto $taken de 127.0.0.1 (el del servidor) ya lo está usando otro programa" \
    "$work/$name.out" || fail "$name: no Spanish message: $(cat "$work/$name.out")"
}
refused given_taken --dir "$work/b" --port "$taken"
[ ! -e "$work/b/server.pid" ] || fail "a server was left behind after a refusal"
echo "$taken" >"$a/port"
refused kept_taken --dir "$a"
[ "$(cat "$a/port")" = "$taken" ] || fail "the kept port was replaced: $(cat "$a/port")"
rm -f "$a/port"

# --- Two starts on one new folder take turns: one serves, the other says it is running, and
# the folder's password opens the served database.
c="$work/c"
mkdir -p "$c"
bash "$script" --dir "$c" --sample-maker "$sample_maker" >"$work/c1.out" 2>&1 &
c1=$!
bash "$script" --dir "$c" --sample-maker "$sample_maker" >"$work/c2.out" 2>&1 &
c2=$!
pids+=("$c1" "$c2")
# The one that loses ends by itself; wait for that.
loser=""
for _ in $(seq 1800); do
  kill -0 "$c1" 2>/dev/null || { loser=$c1; break; }
  kill -0 "$c2" 2>/dev/null || { loser=$c2; break; }
  sleep 0.1
done
if [ -z "$loser" ]; then
  fail "both starts on one folder are still running"
else
  wait "$loser"
  [ "$loser" = "$c1" ] && { lost="$work/c1.out"; winner=$c2; } || { lost="$work/c2.out"; winner=$c1; }
  grep -q "Ya hay un servidor en marcha en $c" "$lost" ||
    fail "the second start did not say a server runs: $(cat "$lost")"
  for _ in $(seq 1200); do [ -s "$c/databasename" ] && break; sleep 0.1; done
  if kill -0 "$winner" 2>/dev/null && [ -s "$c/databasename" ]; then
    out="$(query "$(cat "$c/databasename")" "select count(*) from rdb\$database;" "$c")"
    grep -q "1" <<<"$out" || fail "the served database does not open after two starts: $out"
  else
    fail "no start serves the folder: $(cat "$work/c1.out" "$work/c2.out")"
  fi
  stop "$winner"
fi

if ((failures)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "PASS"
