#!/usr/bin/env bash
# Sets up, builds and runs Corvandel on its sample database.
# Without a display it starts a virtual one, saves a screenshot of the main window and keeps
# the program running until interrupted.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$ROOT/scripts/setup.sh"
BUILD="$ROOT/build/run"
configure_and_build "$BUILD" -DCMAKE_BUILD_TYPE=Release -DCORVANDEL_BENCH=OFF

exe="$BUILD/app/corvandel"
database="$BUILD/dbdemos.gdb"
if [ ! -f "$database" ]; then
  echo "Creating the sample database $database"
  "$BUILD/tools/make_sample_db" "$database"
fi
set_ini_value "$BUILD/app/corvandel.INI" CONEXION DATABASENAME "$database"

if [ -n "${DISPLAY:-}" ]; then
  exec "$exe"
fi

# No display: a virtual one, a screenshot, then keep running until interrupted. Ctrl+C (or a
# SIGTERM to this script) ends the program first, the normal way, and then its helpers.
xvfb_log="$(mktemp)"
Xvfb -displayfd 4 -screen 0 1280x800x24 -nolisten tcp -noreset 4>"$xvfb_log.fd" >"$xvfb_log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$xvfb_log.fd" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$xvfb_log.fd")"
# A session bus of our own, so that no bus is started behind our back and left running.
dbus_pid=""
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-launch >/dev/null; then
  eval "$(dbus-launch --sh-syntax)"
  dbus_pid="${DBUS_SESSION_BUS_PID:-}"
fi
"$exe" &
app_pid=$!
cleanup() {
  trap - EXIT INT TERM
  if kill -0 "$app_pid" 2>/dev/null; then
    kill -TERM "$app_pid" 2>/dev/null || true
    for _ in $(seq 300); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$app_pid" 2>/dev/null && kill -KILL "$app_pid" 2>/dev/null
  fi
  wait "$app_pid" 2>/dev/null || true
  [ -n "$dbus_pid" ] && kill "$dbus_pid" 2>/dev/null
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  rm -f "$xvfb_log" "$xvfb_log.fd"
}
trap cleanup EXIT
trap 'cleanup; exit 130' INT
trap 'cleanup; exit 143' TERM
window="$(timeout 60 xdotool search --sync --onlyvisible --name 'VANTARO|Corvandel' | head -n1 || true)"
sleep 2
shot="$BUILD/corvandel-main-window.png"
import -window "${window:-root}" "$shot"
echo "Corvandel is running on virtual display $DISPLAY (window $window)."
echo "Screenshot of the main window: $shot"
echo "Press Ctrl+C to stop."
# wait returns early when a trapped signal arrives; the trap then ends everything.
wait "$app_pid" || true
