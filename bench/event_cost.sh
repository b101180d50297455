#!/usr/bin/env bash
# The change events' cost per commit: a server of scripts/server.sh in a folder of its own,
# then COMMITS one-row commits with no listener and with LISTENERS listening connections (as
# that many desktops with the employee browser open). Prints both lines and stops the server.
#
#   bench/event_cost.sh BUILD_DIR [LISTENERS [COMMITS]]
set -euo pipefail
build="$1"
listeners="${2:-8}"
commits="${3:-500}"
dir="$(mktemp -d)"
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$dir"' EXIT
bash "$(dirname "$0")/../scripts/server.sh" --dir "$dir" --sample-maker "$build/tools/make_sample_db" \
  >"$dir/server.out" 2>&1 &
server=$!
for _ in $(seq 600); do [ -s "$dir/databasename" ] && break; sleep 0.1; done
[ -s "$dir/databasename" ] || { cat "$dir/server.out" >&2; exit 1; }
export ISC_PASSWORD="$(cat "$dir/sysdba.password")"
for n in 0 "$listeners"; do
  "$build/bench/events/event_cost" "$(cat "$dir/databasename")" "$(cat "$dir/server.pid")" "$n" "$commits"
done
