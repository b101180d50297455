#!/usr/bin/env bash
# The program's saves under load: a server of scripts/server.sh (folder BUILD_DIR/loadbench,
# kept between runs with its database of 1,000,000 employees, made when missing), then
# K = 1, 8 and 32 desktops (bench/load/load_bench), each saving SAVES employees, one every
# PERIOD_MS (0: one after another, as fast as it can), with and without what the browser's
# record counter does around each save (its count of the row picked, its recount after the pause
# when told of other users' changes; bench/load/load_bench.cpp says which). Prints the figures of
# each run and stops the server; exits non-zero when a save was lost or misplaced.
#
#   [LOAD_BENCH_K="1 8 32"] bench/load_bench.sh BUILD_DIR [SAVES [PERIOD_MS]]
set -euo pipefail
build="$(cd "$1" && pwd)"
saves="${2:-20}"
period="${3:-2000}"
employees=1000000
dir="$build/loadbench"
database="$dir/data/load-employees.fdb"
mkdir -p "$dir/data"
if [ ! -f "$database" ]; then
  echo "Creando $database ($employees empleados; tarda un rato)"
  rm -f "$database.part"
  "$build/tools/make_sample_db" "$database.part" --employees "$employees"
  mv "$database.part" "$database"
fi
bash "$(dirname "$0")/../scripts/server.sh" --dir "$dir" --sample-maker "$build/tools/make_sample_db" \
  >"$dir/server.out" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null' EXIT
for _ in $(seq 600); do
  [ -s "$dir/databasename" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.1
done
[ -s "$dir/databasename" ] || { cat "$dir/server.out" >&2; exit 1; }
export ISC_PASSWORD="$(cat "$dir/sysdba.password")"
name="$(cut -d: -f1 "$dir/databasename"):$database"
pid="$(cat "$dir/server.pid")"
echo "$(nproc) núcleos; carga antes de empezar: $(cut -d' ' -f1-3 /proc/loadavg)"
status=0
run() { "$build/bench/load/load_bench" "$name" "$pid" "$@" "$employees" || status=1; }
# As the program saves, with what the counter does.
for k in ${LOAD_BENCH_K:-1 8 32}; do run "$k" "$saves" "$period"; done
# The save alone, without the counter.
for k in ${LOAD_BENCH_K:-1 8 32}; do LOAD_BENCH_NO_COUNT=1 run "$k" "$saves" "$period"; done
echo "carga al terminar: $(cut -d' ' -f1-3 /proc/loadavg)"
exit "$status"
